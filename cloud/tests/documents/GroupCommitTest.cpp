// Writes that share a commit keep their own outcomes: one that fails inside
// the shared transaction fails alone, and the others of its group are
// committed and acknowledged.

#include "TestDatabase.h"

#include <atomic>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace tavelo::documents::testing {
namespace {

// Makes the stored text of a document unreadable, as a damaged file would:
// a byte that is not UTF-8, which SQLite's own JSON functions (and so its
// indexes) let through but the store's reader refuses.
void damage(const std::string& file, const std::string& id) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const std::string sql =
        "UPDATE documents SET body = '{\"n\":\"\xff\"}' WHERE id = '" + id + "'";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST(GroupCommitTest, AFailedWriteLeavesTheOthersOfItsGroupCommitted) {
    auto database = TestDatabase::create("sqlite");
    auto store = database->open();
    store->set("artworks", {"damaged", {{"n", 0}}});
    damage(database->location(), "damaged");

    constexpr int writers = 12;
    constexpr int writesEach = 40;
    std::atomic<int> refusedUpdates{0};
    std::atomic<int> failedWrites{0};
    std::atomic<bool> writing{true};
    std::thread failing([&] {
        while (writing) {
            try {
                store->update("artworks", "damaged", {{"n", 1}});
            } catch (const DocumentError& e) {
                EXPECT_EQ(e.code, "internal");
                ++refusedUpdates;
            }
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < writers; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < writesEach; ++i) {
                try {
                    store->set("artworks", {numbered("w", t * writesEach + i), {{"n", i}}});
                } catch (const DocumentError&) {
                    ++failedWrites;
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    writing = false;
    failing.join();

    EXPECT_GT(refusedUpdates, 0);
    EXPECT_EQ(failedWrites, 0);
    auto reopened = database->open();
    for (int n = 0; n < writers * writesEach; ++n)
        EXPECT_TRUE(reopened->exists("artworks", numbered("w", n))) << n;
}

} // namespace
} // namespace tavelo::documents::testing
