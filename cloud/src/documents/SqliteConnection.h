#pragma once

// One SQLite connection with its prepared statements kept for reuse.

#include "SqlQuery.h"

#include <filesystem>
#include <map>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace tavelo::documents {

class SqliteConnection {
public:
    explicit SqliteConnection(const std::filesystem::path& file);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // False when a transaction could not be ended; such a connection is dropped.
    bool healthy() const;
    void execute(const std::string& sql);
    // The rows of a statement, each column as text.
    std::vector<std::vector<std::string>> fetch(const std::string& sql,
                                                const std::vector<SqlParam>& params);
    // Runs a statement and gives the number of rows it changed.
    int change(const std::string& sql, const std::vector<SqlParam>& params);

    // Runs body inside BEGIN IMMEDIATE ... COMMIT, rolling back if it throws.
    template <class Body>
    auto transaction(Body&& body) {
        execute("BEGIN IMMEDIATE");
        try {
            auto result = body();
            execute("COMMIT");
            return result;
        } catch (...) {
            rollback();
            throw;
        }
    }

private:
    class Run;
    struct Cached {
        sqlite3_stmt* statement;
        bool inUse;
    };

    void rollback() noexcept;
    Cached& prepared(const std::string& sql);
    [[noreturn]] void fail(int code, const std::string& what) const;

    sqlite3* db_ = nullptr;
    // Queries differ by their filters and ordering, so the cache is bounded.
    std::map<std::string, Cached> statements_;
};

} // namespace tavelo::documents
