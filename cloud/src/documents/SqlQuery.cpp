#include "SqlQuery.h"

#include <algorithm>
#include <limits>

namespace tavelo::documents {
namespace {

struct IndexSpec {
    const char* name;
    // Each index holds the documents of one collection only: the writes of
    // other collections (a sign-up's account and session) then add no entry.
    const char* collection;
    std::vector<std::string> filterFields;
    std::optional<std::string> orderField;
};

const std::vector<IndexSpec>& indexSpecs() {
    static const std::vector<IndexSpec> specs = {
        {"artworks_by_uid_create_date", "artworks", {"uid"}, "create_date"},
        {"artworks_by_publish_create_date", "artworks", {"publish"}, "create_date"},
        {"likes_by_user_id", "likes", {"userId"}, std::nullopt},
        {"likes_by_artwork_id_user_id", "likes", {"artworkId", "userId"}, std::nullopt},
        {"sessions_by_uid", "_sessions", {"uid"}, std::nullopt},
    };
    return specs;
}

// Indexes of earlier versions, over every collection and with other keys;
// dropped when a database they made is opened.
constexpr const char* replacedIndexes[] = {
    "documents_by_uid_create_date",
    "documents_by_publish_create_date",
    "documents_by_user_id",
    "documents_by_artwork_id_user_id",
};

// Collection names are checked identifiers, so they are safe as SQL literals.
// A literal rather than a parameter lets the database match the condition
// of an index that holds one collection.
std::string inCollection(const std::string& collection) {
    return "collection = '" + collection + "'";
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty())
            text += separator;
        text += part;
    }
    return text;
}

std::string parenthesised(const std::string& text) {
    std::string result = "(";
    result += text;
    return result += ")";
}

class Builder {
public:
    explicit Builder(const SqlDialect& dialect)
        : dialect_(dialect) {}

    std::size_t add(SqlParam value) {
        statement_.params.push_back(std::move(value));
        return statement_.params.size();
    }
    std::string ref(SqlParam value) { return dialect_.placeholder(add(std::move(value))); }

    SqlStatement build(const Query& q) {
        std::vector<std::string> conditions = {inCollection(q.collection)};
        for (const auto& filter : q.where) {
            const std::size_t n = add(dialect_.fieldsParameterText(filter.value));
            conditions.push_back(dialect_.filterCondition(filter.field, n, filter.value));
        }

        std::vector<std::string> key;
        if (q.orderBy)
            key = dialect_.orderKey(dialect_.fieldsColumn(), q.orderBy->field);
        key.push_back("id");
        const bool descending = q.orderBy && q.orderBy->descending;

        if (q.startAfterDocument || q.startAfterId)
            conditions.push_back(after(key, cursorKey(q), descending));

        std::vector<std::string> ordering;
        for (const auto& part : key)
            ordering.push_back(part + (descending ? " DESC" : ""));

        statement_.sql = "SELECT id, body FROM documents WHERE " + joined(conditions, " AND ") +
                         " ORDER BY " + joined(ordering, ", ");
        // A number written out, so that a plan made once for the statement
        // knows how few rows are wanted.
        if (q.limit)
            statement_.sql += " LIMIT " + std::to_string(std::min<std::size_t>(
                                              *q.limit, std::numeric_limits<std::int64_t>::max()));
        return std::move(statement_);
    }

private:
    // The cursor's key: computed from the given document, or read from the
    // stored one.
    std::vector<std::string> cursorKey(const Query& q) {
        std::vector<std::string> parts;
        if (q.orderBy && q.startAfterDocument) {
            // The key reads the ordered field alone, so only that field goes
            // to the database, not the whole cursor document.
            const auto& cursorFields = q.startAfterDocument->fields;
            nlohmann::ordered_json ordered = nlohmann::ordered_json::object();
            if (auto value = cursorFields.find(q.orderBy->field); value != cursorFields.end())
                ordered[q.orderBy->field] = *value;
            const std::string fields =
                dialect_.documentParameter(add(dialect_.fieldsParameterText(ordered)));
            parts = dialect_.orderKey(fields, q.orderBy->field);
        }
        const std::string id =
            ref(q.startAfterDocument ? q.startAfterDocument->id : *q.startAfterId);
        if (q.orderBy && !q.startAfterDocument) {
            for (const auto& part : dialect_.orderKey(dialect_.fieldsColumn(), q.orderBy->field))
                parts.push_back("(SELECT " + part + " FROM documents WHERE " +
                                inCollection(q.collection) + " AND id = " + id + ")");
        }
        parts.push_back(id);
        return parts;
    }

    // The condition that key comes after cursor in the direction of the ordering.
    std::string after(const std::vector<std::string>& key, const std::vector<std::string>& cursor,
                      bool descending) const {
        const std::string beyond = descending ? " < " : " > ";
        if (dialect_.seeksRowComparisons())
            return parenthesised(joined(key, ", ")) + beyond + parenthesised(joined(cursor, ", "));
        // k1 >= c1 AND (k1 > c1 OR (k2 >= c2 AND (k2 > c2 OR ... kn > cn)))
        const std::string beyondOrEqual = descending ? " <= " : " >= ";
        std::string condition = key.back() + beyond + cursor.back();
        for (std::size_t i = key.size() - 1; i-- > 0;)
            condition = key[i] + beyondOrEqual + cursor[i] + " AND (" + key[i] + beyond +
                        cursor[i] + " OR " + parenthesised(condition) + ")";
        return condition;
    }

    const SqlDialect& dialect_;
    SqlStatement statement_;
};

} // namespace

SqlStatement buildQuery(const SqlDialect& dialect, const Query& q) {
    return Builder(dialect).build(q);
}

SqlStatement buildCountDistinct(const SqlDialect& dialect, const Query& q,
                                const std::string& field) {
    SqlStatement statement;
    std::vector<std::string> conditions = {inCollection(q.collection)};
    for (const auto& filter : q.where) {
        statement.params.emplace_back(dialect.fieldsParameterText(filter.value));
        conditions.push_back(
            dialect.filterCondition(filter.field, statement.params.size(), filter.value));
    }
    statement.sql = "SELECT COUNT(DISTINCT " + dialect.countedValue(field) +
                    ") FROM documents WHERE " + joined(conditions, " AND ");
    return statement;
}

std::vector<std::string> buildIndexes(const SqlDialect& dialect) {
    std::vector<std::string> statements;
    for (const char* name : replacedIndexes)
        statements.push_back(std::string("DROP INDEX IF EXISTS ") + name);
    for (const auto& spec : indexSpecs()) {
        std::vector<std::string> columns;
        for (const auto& field : spec.filterFields)
            columns.push_back(parenthesised(dialect.filterKey(field)));
        if (spec.orderField) {
            for (const auto& part : dialect.orderKey(dialect.fieldsColumn(), *spec.orderField))
                columns.push_back(parenthesised(part));
        }
        columns.push_back("id");
        statements.push_back(std::string("CREATE INDEX IF NOT EXISTS ") + spec.name +
                             " ON documents (" + joined(columns, ", ") + ") WHERE " +
                             inCollection(spec.collection));
    }
    return statements;
}

} // namespace tavelo::documents
