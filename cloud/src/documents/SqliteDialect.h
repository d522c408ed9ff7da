#pragma once

// How SQLite reads a field: json_extract for the value and json_type for its
// kind, because json_extract alone gives 1 for true and for 1, and 1 == 1.0.
// SQLite seeks an index on a range of one expression but not on a row of
// them, so the ordering is one expression (see orderKey).

#include "SqlQuery.h"

namespace tavelo::documents {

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

} // namespace tavelo::documents
