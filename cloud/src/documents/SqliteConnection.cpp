#include "SqliteConnection.h"

#include "DocumentStore.h"

#include <sqlite3.h>

namespace tavelo::documents {
namespace {

// Waits this long for another connection's write lock before failing.
constexpr int busyTimeoutMs = 5000;
constexpr std::size_t maxCachedStatements = 64;
// Reads map the database file (up to the most SQLite's build allows) instead
// of copying every page a connection does not hold out of the kernel's cache:
// those copies were a fifth of a feed page's time. The mapping is read-only;
// writes still go through the log and its syncs. The price: a disk that fails
// a read stops the process (SIGBUS) instead of failing that one request.
constexpr const char* mapDatabase = "PRAGMA mmap_size=2147418112";

std::string errorCode(int code) {
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
        return "unavailable";
    default:
        return "internal";
    }
}

} // namespace

// One run of a cached statement; resets it when it ends.
class SqliteConnection::Run {
public:
    Run(SqliteConnection& connection, const std::string& sql, const std::vector<SqlParam>& params);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    bool next(); // false when there are no more rows
    std::vector<std::string> row() const;

private:
    SqliteConnection& connection_;
    Cached& cached_;
    sqlite3_stmt* statement_;
};

SqliteConnection::SqliteConnection(const std::filesystem::path& file) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (code != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        sqlite3_close(db_);
        throw DocumentError(errorCode(code), "cannot open " + file.string() + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    // WAL lets readers run beside the one writer. synchronous=FULL syncs the
    // log at every commit, so an acknowledged write survives a power cut, not
    // only a killed process (which NORMAL would already cover).
    execute("PRAGMA journal_mode=WAL");
    execute("PRAGMA synchronous=FULL");
    execute(mapDatabase);
}

SqliteConnection::~SqliteConnection() {
    for (auto& [sql, cached] : statements_)
        sqlite3_finalize(cached.statement);
    sqlite3_close(db_);
}

bool SqliteConnection::healthy() const {
    return sqlite3_get_autocommit(db_) != 0;
}

void SqliteConnection::rollback() noexcept {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteConnection::execute(const std::string& sql) {
    const int code = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        fail(code, sql);
}

SqliteConnection::Cached& SqliteConnection::prepared(const std::string& sql) {
    if (auto found = statements_.find(sql); found != statements_.end())
        return found->second;
    if (statements_.size() >= maxCachedStatements) {
        std::erase_if(statements_, [](auto& entry) {
            if (entry.second.inUse)
                return false;
            sqlite3_finalize(entry.second.statement);
            return true;
        });
    }
    sqlite3_stmt* statement = nullptr;
    const int code = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                                        SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (code != SQLITE_OK)
        fail(code, "prepare");
    return statements_.emplace(sql, Cached{statement, false}).first->second;
}

void SqliteConnection::fail(int code, const std::string& what) const {
    throw DocumentError(errorCode(code), "SQLite " + what + ": " + sqlite3_errmsg(db_));
}

SqliteConnection::Run::Run(SqliteConnection& connection, const std::string& sql,
                           const std::vector<SqlParam>& params)
    : connection_(connection)
    , cached_(connection.prepared(sql))
    , statement_(cached_.statement) {
    if (cached_.inUse)
        throw DocumentError("internal", "statement already running: " + sql);
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        int code;
        if (const auto* text = std::get_if<std::string>(&params[i]))
            code = sqlite3_bind_text(statement_, index, text->data(),
                                     static_cast<int>(text->size()), SQLITE_TRANSIENT);
        else
            code = sqlite3_bind_int64(statement_, index, std::get<std::int64_t>(params[i]));
        if (code != SQLITE_OK) {
            sqlite3_clear_bindings(statement_);
            connection_.fail(code, "bind");
        }
    }
    cached_.inUse = true;
}

SqliteConnection::Run::~Run() {
    cached_.inUse = false;
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

bool SqliteConnection::Run::next() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    connection_.fail(code, "step");
}

std::vector<std::string> SqliteConnection::Run::row() const {
    std::vector<std::string> columns;
    for (int column = 0; column < sqlite3_column_count(statement_); ++column) {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
        columns.emplace_back(data ? std::string(data, size) : std::string());
    }
    return columns;
}

SqlConnection::Rows SqliteConnection::fetch(const std::string& sql,
                                            const std::vector<SqlParam>& params) {
    std::vector<std::vector<std::string>> rows;
    Run run(*this, sql, params);
    while (run.next())
        rows.push_back(run.row());
    return rows;
}

int SqliteConnection::change(const std::string& sql, const std::vector<SqlParam>& params) {
    Run run(*this, sql, params);
    while (run.next()) {
    }
    return sqlite3_changes(db_);
}

} // namespace tavelo::documents
