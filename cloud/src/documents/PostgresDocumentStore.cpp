#include "PostgresConnection.h"
#include "SqlDocumentStore.h"

namespace tavelo::documents {

std::unique_ptr<DocumentStore> openPostgresDocumentStore(const std::string& url) {
    // body is the exact text handed back; fields is the jsonb copy that
    // filters, orderings and indexes read (jsonb reorders keys and folds
    // number kinds, so it cannot be handed back). Ids and collections
    // compare bytewise, as in SQLite, whatever the database's collation.
    SqlStatements statements{
        .schema = {"SELECT pg_advisory_xact_lock(7283540917)",
                   "CREATE TABLE IF NOT EXISTS documents (collection text COLLATE \"C\" NOT NULL,"
                   " id text COLLATE \"C\" NOT NULL, body text NOT NULL, fields jsonb NOT NULL,"
                   " PRIMARY KEY (collection, id))",
                   // A document is stored twice (text and jsonb): kept whole in
                   // its row up to a page, a page of the feed reads no rows
                   // from the side table that values of long rows move to.
                   // Rows written before keep their place until rewritten.
                   // Set once, so that later starts need no right to alter.
                   "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_class"
                   " WHERE oid = 'documents'::regclass"
                   " AND reloptions @> ARRAY['toast_tuple_target=8160']) THEN"
                   " ALTER TABLE documents SET (toast_tuple_target = 8160); END IF; END $$"},
        .beginWrite = "BEGIN",
        .selectBody = "SELECT body FROM documents WHERE collection = $1 AND id = $2",
        .selectBodyForUpdate =
            "SELECT body FROM documents WHERE collection = $1 AND id = $2 FOR UPDATE",
        .upsert = "INSERT INTO documents (collection, id, body, fields) VALUES ($1, $2, $3, $4)"
                  " ON CONFLICT (collection, id) DO UPDATE"
                  " SET body = excluded.body, fields = excluded.fields",
        .insertNew = "INSERT INTO documents (collection, id, body, fields) VALUES ($1, $2, $3, $4)"
                     " ON CONFLICT (collection, id) DO NOTHING",
        .updateBody =
            "UPDATE documents SET body = $3, fields = $4 WHERE collection = $1 AND id = $2",
        .deleteOne = "DELETE FROM documents WHERE collection = $1 AND id = $2",
        .hasFieldsCopy = true,
        .oneWriter = false,
    };
    return std::make_unique<SqlDocumentStore>(postgresDialect(), std::move(statements), [url] {
        return std::make_unique<PostgresConnection>(url);
    });
}

} // namespace tavelo::documents
