// The app's feeds are served from an index, in index order: no full scan and
// no sort, also when paging with a cursor.

#include "SqliteDialect.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace tavelo::documents::testing {
namespace {

// Returns the steps SQLite would take, one per line, without running the query or binding its
// values. When preparing fails, the expectation reports why, the step on the null handle ends the
// loop at once, and the plan comes back empty.
std::string planOf(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(
        sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &statement, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db);
    std::string plan;
    while (sqlite3_step(statement) == SQLITE_ROW)
        plan +=
            std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 3))) + "\n";
    sqlite3_finalize(statement);
    return plan;
}

TEST(SqlitePlanTest, FeedQueriesUseTheirIndexes) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("mureva-plan-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The returned store is not kept, so it is destroyed at the end of this statement, before the
    // test opens its own connection to the file.
    openSqliteDocumentStore(folder / "documents.sqlite"); // creates the schema
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "documents.sqlite").c_str(), &db), SQLITE_OK);

    struct Case {
        const char* what;
        Query query;
        const char* index;
    };
    // A cursor given as a document carries its own sort value, here 5, whereas startAfterId gives
    // only the id. No artwork a1 is stored, because only the plan is looked at.
    const Document cursor{"a1", {{"create_date", 5}}};
    const std::vector<Case> cases = {
        {"own artworks",
         {.collection = "artworks",
          .where = {{"uid", "u1"}},
          .orderBy = OrderBy{"create_date", true},
          .limit = 20},
         "documents_by_uid_create_date"},
        {"own artworks after a cursor id",
         {.collection = "artworks",
          .where = {{"uid", "u1"}},
          .orderBy = OrderBy{"create_date", true},
          .limit = 20,
          .startAfterId = "a1"},
         "documents_by_uid_create_date"},
        {"published",
         {.collection = "artworks",
          .where = {{"publish", true}},
          .orderBy = OrderBy{"create_date", true},
          .limit = 20},
         "documents_by_publish_create_date"},
        {"published after a cursor document",
         {.collection = "artworks",
          .where = {{"publish", true}},
          .orderBy = OrderBy{"create_date", true},
          .limit = 20,
          .startAfterDocument = cursor},
         "documents_by_publish_create_date"},
        {"a user's likes",
         {.collection = "likes", .where = {{"userId", "u1"}, {"artworkId", "a1"}}},
         "documents_by_user_id"},
    };
    for (const auto& c : cases) {
        // Just the SQL text is taken: the plan is made with the values still open.
        const std::string plan = planOf(db, buildQuery(SqliteDialect(), c.query).sql);
        // The " (" after the name asks for a seek with conditions, not a walk through the whole
        // index.
        EXPECT_NE(plan.find(std::string("USING INDEX ") + c.index + " ("), std::string::npos)
            << c.what << ":\n"
            << plan;
        EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << c.what << ":\n" << plan;
        // SQLite says SCAN for reading everything and SEARCH for a seek.
        EXPECT_EQ(plan.find("SCAN documents"), std::string::npos) << c.what << ":\n" << plan;
    }
    sqlite3_close(db);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tavelo::documents::testing
