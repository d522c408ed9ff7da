// How PostgreSQL reads a field of the jsonb copy of a document. jsonb keeps
// numbers as numeric, so 1 and 1.0 are equal there; the copy is written with
// a decimal point in every double (see jsonbText) so the kind can be told.

#include "SqlDocumentStore.h"

#include <charconv>

namespace tavelo::documents {
namespace {

using Json = nlohmann::ordered_json;

void writeJsonb(const Json& value, std::string& out) {
    switch (value.type()) {
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            out += first ? "" : ",";
            first = false;
            out += Json(key).dump();
            out += ':';
            writeJsonb(member, out);
        }
        out += '}';
        break;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            out += first ? "" : ",";
            first = false;
            writeJsonb(element, out);
        }
        out += ']';
        break;
    }
    case Json::value_t::number_float: {
        // Shortest text that reads back as the same double, never in
        // exponent form, since numeric would drop the point of 1e+18.
        char buffer[400];
        const auto end = std::to_chars(buffer, buffer + sizeof(buffer), value.get<double>(),
                                       std::chars_format::fixed)
                             .ptr;
        std::string text(buffer, end);
        if (text.find('.') == std::string::npos)
            text += ".0";
        out += text;
        break;
    }
    default:
        out += value.dump();
        break;
    }
}

// Field names are checked identifiers, so they are safe as SQL literals.
std::string member(const std::string& source, const std::string& field) {
    return "(" + source + " -> '" + field + "')";
}

// The text of the jsonb copy: JSON, but every double in plain decimal with a
// point, and no integer with one.
std::string jsonbText(const Json& value) {
    std::string out;
    writeJsonb(value, out);
    return out;
}

class PostgresDialect : public SqlDialect {
public:
    std::string placeholder(std::size_t n) const override;
    std::string documentParameter(std::size_t n) const override;
    std::string fieldsColumn() const override { return "fields"; }
    std::string fieldsParameterText(const nlohmann::ordered_json& fields) const override;
    std::string filterKey(const std::string& field) const override;
    std::string countedValue(const std::string& field) const override { return filterKey(field); }
    std::string filterCondition(const std::string& field, std::size_t n,
                                const nlohmann::ordered_json& value) const override;
    std::vector<std::string> orderKey(const std::string& source,
                                      const std::string& field) const override;
    bool seeksRowComparisons() const override { return true; }
};

} // namespace

std::string PostgresDialect::placeholder(std::size_t n) const {
    std::string text = "$";
    return text += std::to_string(n);
}

std::string PostgresDialect::documentParameter(std::size_t n) const {
    return placeholder(n) + "::jsonb";
}

std::string PostgresDialect::fieldsParameterText(const Json& fields) const {
    return jsonbText(fields);
}

std::string PostgresDialect::filterKey(const std::string& field) const {
    return member("fields", field);
}

std::string PostgresDialect::filterCondition(const std::string& field, std::size_t n,
                                             const Json& value) const {
    std::string condition = filterKey(field) + " = " + documentParameter(n);
    if (value.is_number())
        condition += " AND strpos(" + filterKey(field) + "::text, '.') " +
                     (value.is_number_float() ? "> 0" : "= 0");
    return condition;
}

std::vector<std::string> PostgresDialect::orderKey(const std::string& source,
                                                   const std::string& field) const {
    const std::string x = member(source, field);
    const std::string kind = "jsonb_typeof(" + x + ")";
    return {"CASE " + kind +
                " WHEN 'number' THEN 1 WHEN 'string' THEN 2 WHEN 'boolean' THEN 3"
                " WHEN 'array' THEN 4 WHEN 'object' THEN 4 ELSE 0 END",
            "CASE " + kind + " WHEN 'number' THEN " + x +
                "::numeric WHEN 'boolean' THEN CASE WHEN " + x +
                "::boolean THEN 1 ELSE 0 END ELSE 0 END",
            "(CASE " + kind + " WHEN 'string' THEN " + x + " #>> '{}' WHEN 'array' THEN " + x +
                "::text WHEN 'object' THEN " + x + "::text ELSE '' END) COLLATE \"C\""};
}

std::unique_ptr<SqlDialect> postgresDialect() {
    return std::make_unique<PostgresDialect>();
}

} // namespace tavelo::documents
