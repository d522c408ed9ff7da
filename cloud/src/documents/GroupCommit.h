#pragma once

// Writes to a database that takes one writer at a time, made durable
// together: writes that arrive while a commit is in progress wait, and one
// of their callers then runs them all in one transaction, each inside a
// savepoint of its own, so that one commit (one sync of the log) covers the
// whole group. Every group runs on the same connection, whose page cache
// therefore stays warm: no other connection of the process writes. A caller returns only once the
// commit holding its write is done, with its own outcome: what its write threw, or the commit's
// error, which then fails every write of the group, none of them acknowledged.

#include "SqlConnection.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tavelo::documents {

class GroupCommit {
public:
    using Write = std::function<void(SqlConnection&)>;
    using Opener = std::function<std::unique_ptr<SqlConnection>()>;

    // beginWrite starts the shared transaction (SQLite: BEGIN IMMEDIATE);
    // open makes the writing connection, again after it broke.
    GroupCommit(std::string beginWrite, Opener open);

    // Runs write inside a shared transaction and returns once that
    // transaction is committed.
    void run(const Write& write);

private:
    struct Pending {
        const Write* write;
        std::exception_ptr error{};
        bool done = false;
    };

    void commit(const std::vector<Pending*>& group);
    void commitOn(SqlConnection& connection, const std::vector<Pending*>& group);

    std::string beginWrite_;
    Opener open_;
    std::unique_ptr<SqlConnection> writer_; // used by the committing caller only
    std::mutex mutex_;
    std::condition_variable committed_;
    std::vector<Pending*> waiting_;
    bool committing_ = false;
};

} // namespace tavelo::documents
