/*
 * Gives each test a database that nothing else uses and takes it away with the object. create
 * picks the kind by backend name: a temporary folder for SQLite, or a new schema on a shared
 * PostgreSQL server. Random names keep tests running side by side apart. Each store opened from
 * one object reaches the same data through location(), so the object has to outlive its stores.
 */
#include "TestDatabase.h"

#include <cstdlib>
#include <libpq-fe.h>
#include <random>
#include <stdexcept>

namespace tavelo::documents::testing {
namespace {

std::string randomName() {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::string name;
    // The array has 37 characters with its closing null, so the index runs from 0 to 35.
    // Lower-case letters and digits let the name stand unquoted in SQL.
    for (int i = 0; i < 16; ++i)
        name += letters[device() % (sizeof(letters) - 1)];
    return name;
}

class SqliteDatabase : public TestDatabase {
public:
    SqliteDatabase()
        : folder_(std::filesystem::temp_directory_path() / ("mureva-docs-" + randomName())) {
        std::filesystem::create_directories(folder_);
    }
    ~SqliteDatabase() override {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::unique_ptr<DocumentStore> open() override { return openSqliteDocumentStore(location()); }
    std::string location() const override { return folder_ / "documents.sqlite"; }

private:
    std::filesystem::path folder_;
};

void runAdmin(const std::string& url, const std::string& sql) {
    PGconn* conn = PQconnectdb(url.c_str());
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    PGresult* result = PQexec(conn, sql.c_str());
    // Only commands without rows count as success, so a SELECT passed here would throw.
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    // Copied before PQfinish frees the connection that owns the text.
    const std::string message = PQerrorMessage(conn);
    PQclear(result);
    PQfinish(conn);
    if (!ok)
        throw std::runtime_error(sql + ": " + message);
}

class PostgresDatabase : public TestDatabase {
public:
    explicit PostgresDatabase(std::string serverUrl)
        : serverUrl_(std::move(serverUrl))
        , schema_("test_" + randomName()) {
        runAdmin(serverUrl_, "CREATE SCHEMA " + schema_);
    }
    ~PostgresDatabase() override {
        try {
            runAdmin(serverUrl_, "DROP SCHEMA " + schema_ + " CASCADE");
        } catch (const std::exception&) {
            // the cluster is thrown away after the run anyway
        }
    }
    std::unique_ptr<DocumentStore> open() override { return openPostgresDocumentStore(location()); }
    std::string location() const override {
        // Adds to a query string that is already there or starts one. The %3D is an escaped "=",
        // so the server receives -csearch_path=test_... and unqualified table names land in this
        // schema.
        const char separator = serverUrl_.find('?') == std::string::npos ? '?' : '&';
        return serverUrl_ + separator + "options=-csearch_path%3D" + schema_;
    }

private:
    std::string serverUrl_;
    std::string schema_;
};

} // namespace

std::unique_ptr<TestDatabase> TestDatabase::create(const std::string& backend) {
    if (backend == "sqlite")
        return std::make_unique<SqliteDatabase>();
    const char* url = std::getenv("MUREVA_TEST_POSTGRES_URL");
    // Set but empty counts as not configured, like unset.
    if (url == nullptr || *url == '\0')
        return nullptr;
    return std::make_unique<PostgresDatabase>(url);
}

} // namespace tavelo::documents::testing
