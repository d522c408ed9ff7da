#pragma once

// One SQLite connection with its prepared statements kept for reuse.

#include "SqlConnection.h"

#include <filesystem>
#include <map>

struct sqlite3;
struct sqlite3_stmt;

namespace tavelo::documents {

class SqliteConnection : public SqlConnection {
public:
    explicit SqliteConnection(const std::filesystem::path& file);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    bool healthy() const override;
    void execute(const std::string& sql) override;
    Rows fetch(const std::string& sql, const std::vector<SqlParam>& params) override;
    int change(const std::string& sql, const std::vector<SqlParam>& params) override;
    void rollback() noexcept override;

private:
    class Run;
    struct Cached {
        sqlite3_stmt* statement;
        bool inUse;
    };

    Cached& prepared(const std::string& sql);
    [[noreturn]] void fail(int code, const std::string& what) const;

    sqlite3* db_ = nullptr;
    // Queries differ by their filters and ordering, so the cache is bounded.
    std::map<std::string, Cached> statements_;
};

} // namespace tavelo::documents
