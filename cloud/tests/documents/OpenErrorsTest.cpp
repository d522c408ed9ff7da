// A database that cannot be reached is "unavailable", never a crash or a
// store that fails later.

#include "DocumentStore.h"

#include <functional>
#include <gtest/gtest.h>

namespace tavelo::documents {
namespace {

TEST(OpenErrorsTest, UnreachableDatabasesAreUnavailable) {
    struct Case {
        const char* what;
        std::function<void()> open;
    };
    const std::vector<Case> cases = {
        {"SQLite file in a missing folder",
         [] { openSqliteDocumentStore("/nonexistent-mureva-folder/documents.sqlite"); }},
        {"PostgreSQL port with no server",
         [] { openPostgresDocumentStore("postgresql://mureva@127.0.0.1:1/postgres"); }},
    };
    for (const auto& c : cases) {
        try {
            c.open();
            ADD_FAILURE() << c.what << ": opened";
        } catch (const DocumentError& e) {
            EXPECT_EQ(e.code, "unavailable") << c.what << ": " << e.what();
        }
    }
}

} // namespace
} // namespace tavelo::documents
