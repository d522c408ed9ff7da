#include "SqliteDialect.h"

#include "DocumentValues.h"

namespace tavelo::documents {
namespace {

// Field names are checked identifiers, so they are safe inside a JSON path.
std::string path(const std::string& field) {
    return "'$." + field + "'";
}

} // namespace

std::string SqliteDialect::placeholder(std::size_t n) const {
    return "?" + std::to_string(n);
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
    const std::string at = source + ", " + path(field);
    return {"CASE json_type(" + at +
                ") WHEN 'true' THEN 1 WHEN 'false' THEN 1 WHEN 'integer' THEN 2"
                " WHEN 'real' THEN 2 WHEN 'text' THEN 3 WHEN 'array' THEN 4"
                " WHEN 'object' THEN 4 ELSE 0 END",
            "IFNULL(json_extract(" + at + "), 0)"};
}

} // namespace tavelo::documents
