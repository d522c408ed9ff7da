// A database written by an earlier version, whose indexes covered every
// collection and keyed filters on the bare value, opens with its documents
// intact and answers the app's queries through the indexes of this version.

#include "BackendTest.h"

#include <array>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace tavelo::documents::testing {
namespace {

// Runs statements separated by ";" and gives the first column of the last
// one's rows.
std::vector<std::string> runSql(const std::string& backend, const std::string& location,
                                const std::string& sql) {
    // Under SQLite the rows of all the statements are gathered, under PostgreSQL those of the last
    // one. The callers pass either statements that give no rows or a single SELECT, so both come
    // to the same.
    std::vector<std::string> column;
    if (backend == "sqlite") {
        sqlite3* db = nullptr;
        sqlite3_open(location.c_str(), &db);
        // The lambda captures nothing, so it converts to the plain function pointer sqlite3_exec
        // wants, and the vector travels through the void pointer instead. A NULL becomes "", and
        // returning 0 lets the statement go on to its next row.
        auto collect = [](void* out, int, char** values, char**) {
            static_cast<std::vector<std::string>*>(out)->emplace_back(values[0] ? values[0] : "");
            return 0;
        };
        char* error = nullptr;
        sqlite3_exec(db, sql.c_str(), collect, &column, &error);
        // The message is streamed only when the expectation fails, so the null pointer of a
        // successful run is not printed. sqlite3_free accepts null as well.
        EXPECT_EQ(error, nullptr) << error;
        sqlite3_free(error);
        sqlite3_close(db);
        return column;
    }
    PGconn* conn = PQconnectdb(location.c_str());
    // libpq prints server notices to stderr by default; the empty processor keeps them out of the
    // test output.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    // PQexec sends the whole string at once and PostgreSQL runs it as one transaction, so an error
    // in any statement undoes the ones before it and is the result checked here.
    PGresult* result = PQexec(conn, sql.c_str());
    EXPECT_TRUE(PQresultStatus(result) == PGRES_TUPLES_OK ||
                PQresultStatus(result) == PGRES_COMMAND_OK)
        << PQresultErrorMessage(result);
    // A command without rows and a failed one both have zero tuples, so the column stays empty.
    // PQgetvalue gives "" for NULL, matching the SQLite branch.
    for (int row = 0; row < PQntuples(result); ++row)
        column.emplace_back(PQgetvalue(result, row, 0));
    PQclear(result);
    PQfinish(conn);
    return column;
}

// The table and the indexes as the earlier version made them, with a few
// documents of three collections.
std::string earlierSchema(const std::string& backend) {
    const bool sqlite = backend == "sqlite";
    const std::string field = sqlite ? "json_extract(body, '$.FIELD')" : "(fields -> 'FIELD')";
    // Puts a name in place of the FIELD marker, 5 characters long, on a copy of the template.
    // key("uid") gives (json_extract(body, '$.uid')) for SQLite and ((fields -> 'uid')) for
    // PostgreSQL, which requires the outer parentheses around an indexed expression of this kind.
    auto key = [&](const std::string& name) {
        std::string text = field;
        return "(" + text.replace(text.find("FIELD"), 5, name) + ")";
    };
    // COLLATE "C" makes PostgreSQL compare keys byte by byte, as SQLite does by default, so ids
    // sort alike on both.
    std::string sql =
        sqlite ? "CREATE TABLE documents (collection TEXT NOT NULL, id TEXT NOT NULL,"
                 " body TEXT NOT NULL, PRIMARY KEY (collection, id));"
               : "CREATE TABLE documents (collection text COLLATE \"C\" NOT NULL,"
                 " id text COLLATE \"C\" NOT NULL, body text NOT NULL, fields jsonb NOT NULL,"
                 " PRIMARY KEY (collection, id));";
    sql += "CREATE INDEX documents_by_uid_create_date ON documents (collection, " + key("uid") +
           ", " + key("create_date") + ", id);";
    sql += "CREATE INDEX documents_by_publish_create_date ON documents (collection, " +
           key("publish") + ", " + key("create_date") + ", id);";
    sql +=
        "CREATE INDEX documents_by_user_id ON documents (collection, " + key("userId") + ", id);";
    sql += "CREATE INDEX documents_by_artwork_id_user_id ON documents (collection, " +
           key("artworkId") + ", " + key("userId") + ", id);";
    // The values are picked for the queries below: a1 and a3 share owner and publish state while
    // a2 differs in both, and the two likes are of one artwork by different users.
    const std::vector<std::array<const char*, 3>> rows = {
        {"artworks", "a1", R"({"uid":"u1","create_date":1,"publish":true})"},
        {"artworks", "a2", R"({"uid":"u2","create_date":2,"publish":false})"},
        {"artworks", "a3", R"({"uid":"u1","create_date":3,"publish":true})"},
        {"likes", "l1", R"({"userId":"u2","artworkId":"a1"})"},
        {"likes", "l2", R"({"userId":"u1","artworkId":"a1"})"},
        {"_sessions", "s1", R"({"uid":"u1","authTime":1,"expiresAt":2})"},
    };
    for (const auto& [collection, id, body] : rows) {
        // PostgreSQL gets the body twice, once as text and once for the jsonb column. Nothing is
        // escaped, so a body added above must not contain a single quote.
        sql += std::string("INSERT INTO documents VALUES ('") + collection + "', '" + id + "', '" +
               body + "'" + (sqlite ? "" : std::string(", '") + body + "'") + ");";
    }
    return sql;
}

// Builds the old tables first and opens the store on them afterwards, so the open in SetUp is the
// one that has to bring the database up to date.
class EarlierDatabaseTest : public BackendTest {
protected:
    void SetUp() override {
        database_ = TestDatabase::create(GetParam());
        // GTEST_SKIP returns from SetUp, so the lines below do not meet a null database_, and the
        // test body is not run.
        if (!database_)
            GTEST_SKIP() << postgresSkipMessage();
        runSql(GetParam(), database_->location(), earlierSchema(GetParam()));
        store_ = database_->open();
    }

    std::vector<std::string> indexNames() {
        // The index behind the primary key is left out on both sides: SQLite stores no SQL text
        // for it, PostgreSQL calls it documents_pkey. current_schema() is the test's own schema
        // because location() puts it in the search path.
        return runSql(GetParam(), database_->location(),
                      GetParam() == "sqlite"
                          ? "SELECT name FROM sqlite_master WHERE type = 'index'"
                            " AND sql IS NOT NULL ORDER BY name"
                          : "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"
                            " AND tablename = 'documents'"
                            " AND indexname <> 'documents_pkey' ORDER BY indexname");
    }
};
MUREVA_BACKEND_SUITE(EarlierDatabaseTest);

TEST_P(EarlierDatabaseTest, OpensWithItsDocumentsAndTodaysIndexes) {
    // The whole list is compared, so an old documents_by_ index left behind fails the test just as
    // a missing new one does.
    EXPECT_EQ(indexNames(), (std::vector<std::string>{"artworks_by_publish_create_date",
                                                      "artworks_by_uid_create_date",
                                                      "likes_by_artwork_id_user_id",
                                                      "likes_by_user_id", "sessions_by_uid"}));

    // Newest first: a3 has create_date 3 and a1 has 1, while a2 is not published.
    EXPECT_EQ(idsOf(store_->query({.collection = "artworks",
                                   .where = {{"publish", true}},
                                   .orderBy = OrderBy{"create_date", true}})),
              (std::vector<std::string>{"a3", "a1"}));
    // The cursor a3 is itself left out, and the only older artwork of u1 is a1.
    EXPECT_EQ(idsOf(store_->query({.collection = "artworks",
                                   .where = {{"uid", "u1"}},
                                   .orderBy = OrderBy{"create_date", true},
                                   .startAfterId = "a3"})),
              (std::vector<std::string>{"a1"}));
    EXPECT_EQ(
        store_->countDistinct({.collection = "likes", .where = {{"artworkId", "a1"}}}, "userId"),
        2u);
    EXPECT_EQ(idsOf(store_->query({.collection = "_sessions", .where = {{"uid", "u1"}}})),
              (std::vector<std::string>{"s1"}));

    // PostgreSQL keeps later rows whole instead of moving their values aside.
    if (GetParam() == "postgres") {
        // The regclass cast finds the table through the search path. Comparing the joined options
        // as one string also means that no other storage option may be set.
        EXPECT_EQ(runSql(GetParam(), database_->location(),
                         "SELECT array_to_string(reloptions, ',') FROM pg_class"
                         " WHERE oid = 'documents'::regclass"),
                  (std::vector<std::string>{"toast_tuple_target=8160"}));
    }

    // Written after the change and read through the new indexes alike.
    store_->set("artworks", {"a4", {{"uid", "u2"}, {"create_date", 4}, {"publish", true}}});
    // Opens the database a second time, now already changed, which has to leave its documents
    // readable. Of the published artworks a4, a3 and a1, the limit of 2 keeps the newest two.
    store_ = database_->open();
    EXPECT_EQ(idsOf(store_->query({.collection = "artworks",
                                   .where = {{"publish", true}},
                                   .orderBy = OrderBy{"create_date", true},
                                   .limit = 2})),
              (std::vector<std::string>{"a4", "a3"}));
}

} // namespace
} // namespace tavelo::documents::testing
