#include "SqlDocumentStore.h"
#include "SqliteConnection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelo::documents {
namespace {

// The database holds password hashes and sessions: owner-only, also when an
// older version made it readable by all. SQLite gives its -wal and -shm files
// the database's permissions when it makes them.
void restrictToOwner(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return; // sqlite3_open reports why
    ::fchmod(fd, 0600);
    ::close(fd);
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path companion = file;
        companion += suffix;
        ::chmod(companion.c_str(), 0600);
    }
}

} // namespace

std::unique_ptr<DocumentStore> openSqliteDocumentStore(const std::filesystem::path& file) {
    restrictToOwner(file);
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
