// How SQLite reads a field: json_extract alone gives 1 for true and for 1, and
// 1 == 1.0, so filters and orderings read one key that also carries the kind
// (see typedKey). SQLite seeks an index on a range of one expression but not
// on a row of them, so the ordering is that one expression too.

#include "DocumentValues.h"
#include "SqlDocumentStore.h"

namespace tavelo::documents {
namespace {

// Field names are checked identifiers, so they are safe inside a JSON path.
std::string path(const std::string& field) {
    return "'$." + field + "'";
}

// One value of the JSON at `at` ("text, path") whose SQLite order is the kind
// order: missing and null as -infinity (no stored number is infinite), numbers
// as themselves, strings as text (text sorts after numbers), bools and then
// arrays and objects as blobs (blobs sort after text) led by a byte that
// orders them. Values of different kinds never compare equal, except integers
// and reals of the same number, and null and missing.
std::string typedKey(const std::string& at) {
    const std::string value = "json_extract(" + at + ")";
    const std::string container = "CAST(X'02' || " + value + " AS BLOB)";
    return "CASE json_type(" + at + ") WHEN 'integer' THEN " + value + " WHEN 'real' THEN " +
           value + " WHEN 'text' THEN " + value +
           " WHEN 'false' THEN X'00' WHEN 'true' THEN X'01'" + " WHEN 'array' THEN " + container +
           " WHEN 'object' THEN " + container + " ELSE -9e999 END";
}

class SqliteDialect : public SqlDialect {
public:
    std::string placeholder(std::size_t n) const override;
    std::string documentParameter(std::size_t n) const override;
    std::string fieldsColumn() const override { return "body"; }
    std::string fieldsParameterText(const nlohmann::ordered_json& fields) const override;
    std::string filterKey(const std::string& field) const override;
    std::string countedValue(const std::string& field) const override;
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
    return typedKey("body, " + path(field));
}

std::string SqliteDialect::countedValue(const std::string& field) const {
    return "json_extract(body, " + path(field) + ")";
}

std::string SqliteDialect::filterCondition(const std::string& field, std::size_t n,
                                           const nlohmann::ordered_json& value) const {
    // The key seeks the index; only a number or a null needs the kind read
    // from each row the key found, to part 1 from 1.0 and null from missing.
    const std::string p = placeholder(n);
    std::string condition = filterKey(field) + " = " + typedKey(p + ", '$'");
    if (value.is_number() || value.is_null())
        condition += " AND json_type(body, " + path(field) + ") = json_type(" + p + ")";
    return condition;
}

std::vector<std::string> SqliteDialect::orderKey(const std::string& source,
                                                 const std::string& field) const {
    return {typedKey(source + ", " + path(field))};
}

std::unique_ptr<SqlDialect> sqliteDialect() {
    return std::make_unique<SqliteDialect>();
}

} // namespace tavelo::documents
