#pragma once

// Writes to a database that takes one writer at a time, made durable
// together: writes that arrive while a commit is in progress wait, and one
// of their callers then runs them all in one transaction, each inside a
// savepoint of its own, so that one commit (one sync of the log) covers the
// whole group. A caller returns only once the commit holding its write is
// done, with its own outcome: what its write threw, or the commit's error,
// which then fails every write of the group, none of them acknowledged.

#include "SqlConnection.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tavelo::documents {

class GroupCommit {
public:
    using Write = std::function<void(SqlConnection&)>;

    // beginWrite starts the shared transaction (SQLite: BEGIN IMMEDIATE).
    explicit GroupCommit(std::string beginWrite);

    // Runs write inside a shared transaction, on `connection` or on another
    // caller's, and returns once that transaction is committed.
    void run(SqlConnection& connection, const Write& write);

private:
    struct Pending {
        const Write* write;
        std::exception_ptr error{};
        bool done = false;
    };

    void commit(SqlConnection& connection, const std::vector<Pending*>& group);

    std::string beginWrite_;
    std::mutex mutex_;
    std::condition_variable committed_;
    std::vector<Pending*> waiting_;
    bool committing_ = false;
};

} // namespace tavelo::documents
