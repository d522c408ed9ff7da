#pragma once

// One libpq connection with its prepared statements kept for reuse. Every
// value goes as a text parameter.

#include "SqlQuery.h"

#include <map>
#include <memory>
#include <string>

struct pg_conn;
struct pg_result;

namespace tavelo::documents {

class PostgresConnection {
public:
    explicit PostgresConnection(const std::string& url);
    ~PostgresConnection();
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    bool healthy() const;

    void execute(const std::string& sql);
    // The rows of a statement, each column as text.
    std::vector<std::vector<std::string>> fetch(const std::string& sql,
                                                const std::vector<SqlParam>& params);
    // Runs a statement and gives the number of rows it changed.
    int change(const std::string& sql, const std::vector<SqlParam>& params);

    // Runs body inside BEGIN ... COMMIT, rolling back if it throws.
    template <class Body>
    auto transaction(Body&& body) {
        execute("BEGIN");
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
    using Result = std::unique_ptr<pg_result, void (*)(pg_result*)>;

    void rollback() noexcept;
    const std::string& prepared(const std::string& sql, std::size_t paramCount);
    Result checked(pg_result* result);
    Result run(const std::string& sql, const std::vector<SqlParam>& params);

    pg_conn* conn_;
    // Queries differ by their filters and ordering, so the cache is bounded.
    std::map<std::string, std::string> statementNames_;
    std::size_t nextStatement_ = 0;
};

} // namespace tavelo::documents
