/*
 * Counts inside the database over q's collection and filters alone; ordering, cursor and limit
 * play no part, and documents without the field add nothing.
 */
#include "DocumentValues.h"
#include "SqlDocumentStore.h"

namespace tavelo::documents {

std::size_t SqlDocumentStore::countDistinct(const Query& q, const std::string& field) {
    checkQuery(q);
    checkFieldName(field);
    const SqlStatement statement = buildCountDistinct(*dialect_, q, field);
    auto connection = pool_.acquire();
    const auto rows = connection->fetch(statement.sql, statement.params);
    return rows.empty() || rows[0].empty() ? 0 : std::stoull(rows[0][0]);
}

} // namespace tavelo::documents
