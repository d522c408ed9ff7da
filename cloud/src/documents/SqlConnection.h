#pragma once

// What the document store needs of one database connection. A connection is
// used by one thread at a time (see ConnectionPool).

#include "SqlQuery.h"

#include <string>
#include <type_traits>
#include <vector>

namespace tavelo::documents {

class SqlConnection {
public:
    using Rows = std::vector<std::vector<std::string>>;

    virtual ~SqlConnection() = default;
    // False when the connection is lost or stuck in a transaction; such a
    // connection is dropped instead of reused.
    virtual bool healthy() const = 0;
    virtual void execute(const std::string& sql) = 0;
    // The rows of a statement, each column as text.
    virtual Rows fetch(const std::string& sql, const std::vector<SqlParam>& params) = 0;
    // Runs a statement and gives the number of rows it changed.
    virtual int change(const std::string& sql, const std::vector<SqlParam>& params) = 0;
    // Ends the open transaction, if any, without reporting errors.
    virtual void rollback() noexcept = 0;
};

// Runs body() between `begin` and COMMIT and gives what it gave, rolling the
// transaction back if body or the commit throws.
template <class Body>
auto inTransaction(SqlConnection& connection, const std::string& begin, Body&& body) {
    connection.execute(begin);
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
            body();
            connection.execute("COMMIT");
        } else {
            auto result = body();
            connection.execute("COMMIT");
            return result;
        }
    } catch (...) {
        connection.rollback();
        throw;
    }
}

} // namespace tavelo::documents
