// How SQLite reads a field: json_extract for the value and json_type for its
// kind, because json_extract alone gives 1 for true and for 1, and 1 == 1.0.
// SQLite seeks an index on a range of one expression but not on a row of
// them, so the ordering is one expression (see orderKey).

#include "DocumentValues.h"
#include "SqlDocumentStore.h"

namespace tavelo::documents {
namespace {

// Field names are checked identifiers, so they are safe inside a JSON path.
std::string path(const std::string& field) {
    return "'$." + field + "'";
}

class SqliteDialect : public SqlDialect {
public:
    std::string placeholder(std::size_t n) const override;
    std::string documentParameter(std::size_t n) const override;
    std::string fieldsColumn() const override { return "body"; }
    std::string fieldsParameterText(const nlohmann::ordered_json& fields) const override;
    std::string filterKey(const std::string& field) const override;
    std::string filterCondition(const std::string& field, std::size_t n,
                                const nlohmann::ordered_json& value) const override;
    std::vector<std::string> orderKey(const std::string& source,
                                      const std::string& field) const override;
    bool seeksRowComparisons() const override { return false; }
};

} // namespace

std::string SqliteDialect::placeholder(std::size_t n) const {
    std::string text = "?";
    return text += std::to_string(n);
}

std::string SqliteDialect::documentParameter(std::size_t n) const {
    return placeholder(n);
}

std::string SqliteDialect::fieldsParameterText(const nlohmann::ordered_json& fields) const {
    return encodeFields(fields);
}

std::string SqliteDialect::filterKey(const std::string& field) const {
    return "json_extract(body, " + path(field) + ")";
}

std::string SqliteDialect::filterCondition(const std::string& field, std::size_t n,
                                           const nlohmann::ordered_json&) const {
    // IS rather than = so that a null filter matches; json_type keeps
    // missing fields and other kinds out.
    const std::string p = placeholder(n);
    return filterKey(field) + " IS json_extract(" + p + ", '$') AND json_type(body, " +
           path(field) + ") = json_type(" + p + ")";
}

std::vector<std::string> SqliteDialect::orderKey(const std::string& source,
                                                 const std::string& field) const {
    // One value whose SQLite order is the kind order: missing and null as
    // -infinity (no stored number is infinite), numbers as themselves, strings
    // as text (text sorts after numbers), bools and then arrays and objects as
    // blobs (blobs sort after text) led by a byte that orders them.
    const std::string at = source + ", " + path(field);
    const std::string value = "json_extract(" + at + ")";
    const std::string container = "CAST(X'02' || " + value + " AS BLOB)";
    return {"CASE json_type(" + at + ") WHEN 'integer' THEN " + value + " WHEN 'real' THEN " +
            value + " WHEN 'text' THEN " + value +
            " WHEN 'false' THEN X'00' WHEN 'true' THEN X'01'" + " WHEN 'array' THEN " + container +
            " WHEN 'object' THEN " + container + " ELSE -9e999 END"};
}

std::unique_ptr<SqlDialect> sqliteDialect() {
    return std::make_unique<SqliteDialect>();
}

} // namespace tavelo::documents
