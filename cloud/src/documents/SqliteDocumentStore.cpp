#include "SqlDocumentStore.h"
#include "SqliteConnection.h"

namespace tavelo::documents {

std::unique_ptr<DocumentStore> openSqliteDocumentStore(const std::filesystem::path& file) {
    // One writer at a time: update takes the write lock before it reads
    // (BEGIN IMMEDIATE), so the plain select serves for update too.
    SqlStatements statements{
        .schema = {"CREATE TABLE IF NOT EXISTS documents (collection TEXT NOT NULL,"
                   " id TEXT NOT NULL, body TEXT NOT NULL, PRIMARY KEY (collection, id))"},
        .beginWrite = "BEGIN IMMEDIATE",
        .selectBody = "SELECT body FROM documents WHERE collection = ?1 AND id = ?2",
        .selectBodyForUpdate = "SELECT body FROM documents WHERE collection = ?1 AND id = ?2",
        .upsert = "INSERT INTO documents (collection, id, body) VALUES (?1, ?2, ?3)"
                  " ON CONFLICT (collection, id) DO UPDATE SET body = excluded.body",
        .insertNew = "INSERT INTO documents (collection, id, body) VALUES (?1, ?2, ?3)"
                     " ON CONFLICT (collection, id) DO NOTHING",
        .updateBody = "UPDATE documents SET body = ?3 WHERE collection = ?1 AND id = ?2",
        .deleteOne = "DELETE FROM documents WHERE collection = ?1 AND id = ?2",
        .hasFieldsCopy = false,
        .oneWriter = true,
    };
    return std::make_unique<SqlDocumentStore>(sqliteDialect(), std::move(statements), [file] {
        return std::make_unique<SqliteConnection>(file);
    });
}

} // namespace tavelo::documents
