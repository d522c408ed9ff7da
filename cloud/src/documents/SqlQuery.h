#pragma once

// The query text both backends run, built once from a Query and a dialect
// that says how each backend reads a field of a stored document. The same
// dialect expressions build the indexes, so the database sees identical
// expressions in the index and in the query and can use the index.

#include "DocumentStore.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tavelo::documents {

using SqlParam = std::variant<std::string, std::int64_t>;

struct SqlStatement {
    std::string sql;
    std::vector<SqlParam> params;
};

class SqlDialect {
public:
    virtual ~SqlDialect() = default;
    // The n-th parameter (1-based) as written in SQL.
    virtual std::string placeholder(std::size_t n) const = 0;
    // The n-th parameter holding a document's fields as text, read as a document.
    virtual std::string documentParameter(std::size_t n) const = 0;
    // The column that queries read fields from.
    virtual std::string fieldsColumn() const = 0;
    // The fields as the text documentParameter reads.
    virtual std::string fieldsParameterText(const nlohmann::ordered_json& fields) const = 0;
    // The indexable key of an equality filter on field.
    virtual std::string filterKey(const std::string& field) const = 0;
    // The value of field that counting distinct values counts: none (NULL)
    // for a missing field.
    virtual std::string countedValue(const std::string& field) const = 0;
    // The condition that field equals, type included, the scalar value held
    // as fieldsParameterText in parameter n.
    virtual std::string filterCondition(const std::string& field, std::size_t n,
                                        const nlohmann::ordered_json& value) const = 0;
    // The expressions, compared in turn, that order by field of the document
    // at source (a column or a parenthesised expression).
    virtual std::vector<std::string> orderKey(const std::string& source,
                                              const std::string& field) const = 0;
    // Whether the database seeks an index for (a, b) < (x, y); if not, the
    // comparison is spelt out so that its first term can seek.
    virtual bool seeksRowComparisons() const = 0;
};

// The statement selecting (id, stored text) of the documents of q. When the
// cursor is given by id, the caller has checked that the document exists.
SqlStatement buildQuery(const SqlDialect& dialect, const Query& q);

// The statement counting the different values of field among the
// documents that q's filters match.
SqlStatement buildCountDistinct(const SqlDialect& dialect, const Query& q,
                                const std::string& field);

// The statements that bring a database's indexes to the ones the app's
// queries need: a user's own artworks and the public feed, newest first, a
// user's likes, an artwork's likes and a user's sessions. Indexes of earlier
// versions are dropped.
std::vector<std::string> buildIndexes(const SqlDialect& dialect);

} // namespace tavelo::documents
