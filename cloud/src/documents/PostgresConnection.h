#pragma once

// One libpq connection with its prepared statements kept for reuse. Every
// value goes as a text parameter.

#include "SqlConnection.h"

#include <map>
#include <memory>

struct pg_conn;
struct pg_result;

namespace tavelo::documents {

class PostgresConnection : public SqlConnection {
public:
    explicit PostgresConnection(const std::string& url);
    ~PostgresConnection() override;
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    bool healthy() const override;
    void execute(const std::string& sql) override;
    Rows fetch(const std::string& sql, const std::vector<SqlParam>& params) override;
    int change(const std::string& sql, const std::vector<SqlParam>& params) override;
    void rollback() noexcept override;

private:
    using Result = std::unique_ptr<pg_result, void (*)(pg_result*)>;

    const std::string& prepared(const std::string& sql, std::size_t paramCount);
    Result checked(pg_result* result);
    Result run(const std::string& sql, const std::vector<SqlParam>& params);

    pg_conn* conn_;
    // Queries differ by their filters and ordering, so the cache is bounded.
    std::map<std::string, std::string> statementNames_;
    std::size_t nextStatement_ = 0;
};

} // namespace tavelo::documents
