#pragma once

// How PostgreSQL reads a field of the jsonb copy of a document. jsonb keeps
// numbers as numeric, so 1 and 1.0 are equal there; the copy is written with
// a decimal point in every double (see jsonbText) so the kind can be told.

#include "SqlQuery.h"

namespace tavelo::documents {

// The fields as the text of the jsonb copy: like JSON, but every double is
// written in plain decimal with a point, and no integer has one.
std::string jsonbText(const nlohmann::ordered_json& value);

class PostgresDialect : public SqlDialect {
public:
    std::string placeholder(std::size_t n) const override;
    std::string documentParameter(std::size_t n) const override;
    std::string fieldsColumn() const override { return "fields"; }
    std::string fieldsParameterText(const nlohmann::ordered_json& fields) const override;
    std::string filterKey(const std::string& field) const override;
    std::string filterCondition(const std::string& field, std::size_t n,
                                const nlohmann::ordered_json& value) const override;
    std::vector<std::string> orderKey(const std::string& source,
                                      const std::string& field) const override;
    bool seeksRowComparisons() const override { return true; }
};

} // namespace tavelo::documents
