// The app's queries are served from their index, in index order: no full
// scan and no sort, and a cursor seeks into the index.

#include "BackendTest.h"
#include "SqlDocumentStore.h"

#include <libpq-fe.h>
#include <sqlite3.h>

namespace tavelo::documents::testing {
namespace {

// EXPLAIN QUERY PLAN describes the statement without running it, so the parameters are left
// unbound. If preparing fails, the error message is returned as the plan; it matches no index
// name, and the failing expectation prints it.
std::string sqlitePlan(const std::string& file, const SqlStatement& statement) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* explain = nullptr;
    std::string plan;
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + statement.sql).c_str(), -1, &explain,
                           nullptr) != SQLITE_OK)
        plan = sqlite3_errmsg(db);
    // Column 3 holds the readable description of a step. After a failed prepare the handle is
    // still null, so the loop is skipped, and sqlite3_finalize accepts null.
    while (explain && sqlite3_step(explain) == SQLITE_ROW)
        plan += std::string(reinterpret_cast<const char*>(sqlite3_column_text(explain, 3))) + "\n";
    sqlite3_finalize(explain);
    sqlite3_close(db);
    return plan;
}

// Plans as if the table were large: a scan or a sort is taken only when no
// index can serve the query. The plan is the one the store's connections
// use: made once for the prepared statement, whatever the values.
std::string postgresPlan(const std::string& url, const SqlStatement& statement) {
    PGconn* conn = PQconnectdb(url.c_str());
    // Switching these off makes the planner avoid them but does not forbid them: a query that no
    // index serves still gets a plan, which then lacks the expected index name or shows a Sort.
    // The settings end with this connection.
    PQclear(PQexec(conn, "SET enable_seqscan = off; SET enable_sort = off;"
                         " SET plan_cache_mode = force_generic_plan"));
    // No parameter types are given, so the server infers them from the SQL.
    PQclear(PQprepare(conn, "planned", statement.sql.c_str(), 0, nullptr));
    std::string values;
    for (const auto& param : statement.params) {
        // A parameter that is not a string must hold an int64, or std::get throws. Both kinds are
        // passed as quoted literals, so 5 becomes '5', and EXECUTE converts each to the type
        // inferred for its place.
        const std::string text = std::holds_alternative<std::string>(param)
                                     ? std::get<std::string>(param)
                                     : std::to_string(std::get<std::int64_t>(param));
        char* literal = PQescapeLiteral(conn, text.c_str(), text.size());
        values += (values.empty() ? "" : ", ") + std::string(literal);
        PQfreemem(literal);
    }
    // EXECUTE does not accept empty parentheses, so they are left off for a statement without
    // parameters.
    const std::string explain =
        "EXPLAIN EXECUTE planned" + (values.empty() ? "" : "(" + values + ")");
    PGresult* result = PQexec(conn, explain.c_str());
    // Empty on success. After an error there are no rows, so the message alone becomes the plan
    // and shows up in the failed expectation.
    std::string plan = PQresultErrorMessage(result);
    for (int row = 0; row < PQntuples(result); ++row)
        plan += std::string(PQgetvalue(result, row, 0)) + "\n";
    PQclear(result);
    PQfinish(conn);
    return plan;
}

// A cursor must be a seek into the index, not a filter over the rows before it.
bool seeksCursor(const Query& q) {
    return q.startAfterId || q.startAfterDocument;
}

class QueryPlanTest : public BackendTest {};
MUREVA_BACKEND_SUITE(QueryPlanTest);

TEST_P(QueryPlanTest, FeedAndLikeQueriesUseTheirIndexes) {
    const bool sqlite = GetParam() == "sqlite";
    struct Case {
        const char* what;
        Query query;
        const char* index;
    };
    const Query published{.collection = "artworks",
                          .where = {{"publish", true}},
                          .orderBy = OrderBy{"create_date", true},
                          .limit = 20};
    // The variants are copied from one query so that they differ only in filter or cursor and
    // share the order and the limit.
    Query own = published;
    own.where = {{"uid", "u1"}};
    Query ownAfterId = own;
    ownAfterId.startAfterId = "a1";
    Query publishedAfterDocument = published;
    publishedAfterDocument.startAfterDocument = Document{"a1", {{"create_date", 5}}};
    // The like of one artwork names userId first in its filter, yet the index expected is the one
    // starting with artwork_id: the order of the conditions must not decide the choice.
    const std::vector<Case> cases = {
        {"own artworks", own, "artworks_by_uid_create_date"},
        {"own artworks after a cursor id", ownAfterId, "artworks_by_uid_create_date"},
        {"published", published, "artworks_by_publish_create_date"},
        {"published after a cursor document", publishedAfterDocument,
         "artworks_by_publish_create_date"},
        {"a user's likes",
         {.collection = "likes", .where = {{"userId", "u1"}}},
         "likes_by_user_id"},
        {"a user's like of an artwork",
         {.collection = "likes", .where = {{"userId", "u1"}, {"artworkId", "a1"}}},
         "likes_by_artwork_id_user_id"},
        {"a user's sessions",
         {.collection = "_sessions", .where = {{"uid", "u1"}}},
         "sessions_by_uid"},
    };
    for (const auto& c : cases) {
        if (sqlite) {
            const std::string plan =
                sqlitePlan(database_->location(), buildQuery(*sqliteDialect(), c.query));
            // SQLite writes the conditions it seeks by in parentheses after the index name. The
            // trailing " (" therefore rejects a plan that walks the whole index, and also an index
            // whose name merely begins the same way.
            EXPECT_NE(plan.find(std::string("USING INDEX ") + c.index + " ("), std::string::npos)
                << c.what << ":\n"
                << plan;
            // SQLite sorts through a temporary B-tree, shown as USE TEMP B-TREE FOR ORDER BY; its
            // absence means the rows already come out in order.
            EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << c.what << ":\n" << plan;
            EXPECT_EQ(plan.find("SCAN documents"), std::string::npos) << c.what << ":\n" << plan;
            if (seeksCursor(c.query)) {
                // An indexed expression is shown as <expr>. The feeds run newest first, so the
                // rows after a cursor have a smaller create_date, and the seek ends in a "less
                // than" bound.
                EXPECT_NE(plan.find("AND <expr><?)"), std::string::npos) << c.what << ":\n" << plan;
            }
        } else {
            const std::string plan =
                postgresPlan(database_->location(), buildQuery(*postgresDialect(), c.query));
            // Matches an index scan in either direction. A bitmap scan would read "Bitmap Index
            // Scan on" and fail here, rightly, since it does not return rows in index order.
            EXPECT_NE(plan.find(std::string(" using ") + c.index + " on documents"),
                      std::string::npos)
                << c.what << ":\n"
                << plan;
            EXPECT_EQ(plan.find("Sort"), std::string::npos) << c.what << ":\n" << plan;
            if (seeksCursor(c.query)) {
                // The cursor is compared as a ROW of values. The AND before it shows it joined to
                // another condition; as a filter of its own it would print as "Filter: (ROW("
                // instead.
                EXPECT_NE(plan.find("AND (ROW("), std::string::npos) << c.what << ":\n" << plan;
            }
        }
    }
}

// Counting an artwork's likes seeks the artwork's likes in their index
// rather than reading the whole table.
TEST_P(QueryPlanTest, AnArtworksLikesAreCountedThroughItsIndex) {
    const Query likes{.collection = "likes", .where = {{"artworkId", "a1"}}};
    if (GetParam() == "sqlite") {
        const std::string plan = sqlitePlan(database_->location(),
                                            buildCountDistinct(*sqliteDialect(), likes, "userId"));
        // Only the seek is asserted here. Unlike for the feeds, a temporary B-tree or a Sort is
        // let pass, as telling distinct users apart may need one.
        EXPECT_NE(plan.find("USING INDEX likes_by_artwork_id_user_id ("), std::string::npos)
            << plan;
        EXPECT_EQ(plan.find("SCAN documents"), std::string::npos) << plan;
    } else {
        const std::string plan = postgresPlan(
            database_->location(), buildCountDistinct(*postgresDialect(), likes, "userId"));
        EXPECT_NE(plan.find(" using likes_by_artwork_id_user_id on documents"), std::string::npos)
            << plan;
    }
}

} // namespace
} // namespace tavelo::documents::testing
