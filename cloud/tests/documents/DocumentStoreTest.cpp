// Reads and writes of single documents: values come back exactly, writes do
// what they say, and bad input changes nothing.

#include "BackendTest.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <thread>

namespace tavelo::documents::testing {
namespace {

class DocumentStoreTest : public BackendTest {};
MUREVA_BACKEND_SUITE(DocumentStoreTest);

TEST_P(DocumentStoreTest, ValuesRoundTripWithTheirTypesAndKeyOrder) {
    // dump() tells 7 from 7.0 and shows key order, so equal dumps mean an
    // exact round trip.
    const Json fields = Json::parse(R"({
        "zeta": "last key first", "int": 7, "double": 7.0, "tiny": 1e-300, "huge": 1.5e300,
        "third": 0.1, "big": 1e18, "min": -9223372036854775808, "max": 9223372036854775807,
        "yes": true, "no": false, "nothing": null, "text": "é \" \\ \n 日本 '); --",
        "nested": {"b": [1, 2.0, "3", {"z": 1, "a": null}], "a": {}}, "empty": []
    })");
    store_->set("artworks", {"a1", fields});
    const auto read = store_->get("artworks", "a1");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id, "a1");
    EXPECT_EQ(read->fields.dump(), fields.dump());
    // The kinds are checked directly as well, because the JSON library's own comparison treats 7
    // and 7.0 as equal.
    EXPECT_TRUE(read->fields["int"].is_number_integer());
    EXPECT_TRUE(read->fields["double"].is_number_float());

    // The same values read back through a query, not only through get.
    const auto found = store_->query({.collection = "artworks", .where = {{"int", 7}}});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].fields.dump(), fields.dump());
}

// The steps build on each other: u1 is created, merged into, replaced and removed, so their order
// matters. The results of update and remove tell whether the document was there.
TEST_P(DocumentStoreTest, WritesReplaceMergeAndRemove) {
    EXPECT_FALSE(store_->exists("users", "u1"));
    store_->set("users", {"u1", {{"username", "ann"}, {"email", "a@x"}, {"profile", {{"a", 1}}}}});
    EXPECT_TRUE(store_->exists("users", "u1"));
    EXPECT_FALSE(store_->exists("artworks", "u1")) << "collections are separate";

    // update merges the top level: kept keys stay in place, a nested map is
    // replaced whole, new keys go last.
    EXPECT_TRUE(
        store_->update("users", "u1", {{"profile", {{"b", 2}}}, {"age", 3}, {"username", "bo"}}));
    // username keeps its first place though the update names it second to none but last, the old
    // profile key "a" is gone instead of merged with "b", and age is appended.
    EXPECT_EQ(store_->get("users", "u1")->fields.dump(),
              R"({"username":"bo","email":"a@x","profile":{"b":2},"age":3})");

    // set replaces the whole document.
    store_->set("users", {"u1", {{"only", true}}});
    EXPECT_EQ(store_->get("users", "u1")->fields.dump(), R"({"only":true})");

    EXPECT_FALSE(store_->update("users", "nobody", {{"a", 1}}));
    EXPECT_FALSE(store_->exists("users", "nobody")) << "update must not create";

    EXPECT_TRUE(store_->remove("users", "u1"));
    // Removing again is no error; false reports that there was nothing left to remove.
    EXPECT_FALSE(store_->remove("users", "u1"));
    EXPECT_FALSE(store_->get("users", "u1"));
}

TEST_P(DocumentStoreTest, AddChoosesFreshAlphanumericIds) {
    std::set<std::string> ids;
    for (int i = 0; i < 50; ++i) {
        const std::string id = store_->add("likes", {{"userId", "u"}, {"n", i}});
        EXPECT_EQ(id.size(), 20u);
        EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return std::isalnum(c); }))
            << id;
        EXPECT_EQ(store_->get("likes", id)->fields["n"], i);
        // The set drops duplicates, so a size of 50 at the end proves that no id was handed out
        // twice. Reading each document back by its id shows that the returned id is the stored
        // one.
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 50u);
}

TEST_P(DocumentStoreTest, BadInputIsRefusedAndChangesNothing) {
    store_->set("users", {"u1", {{"username", "ann"}}});
    // Taken before the bad calls and compared after them, so a write that fails halfway through
    // would show.
    const std::string snapshot = store_->get("users", "u1")->fields.dump();

    const std::string invalidUtf8 = "\xff\xfe";
    // The explicit length keeps the zero byte; built from the literal alone, the string would end
    // after "a".
    const std::string withNul("a\0b", 3);
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    // Each case breaks one rule, so that a refusal can be put down to it. Names are checked on
    // reads as well as writes, and in filters, orderings and cursors. The largest uint64,
    // 18446744073709551615, stands for integers that a signed 64-bit column can't hold, whose top
    // is 9223372036854775807.
    const std::vector<Case> cases = {
        {"empty collection",
         [&] {
             store_->set("", {"u1", {}});
         }},
        {"collection with a quote", [&] { store_->get("users'--", "u1"); }},
        {"collection with a space", [&] { store_->add("us ers", {}); }},
        {"collection too long", [&] { store_->exists(std::string(65, 'c'), "u1"); }},
        {"empty id",
         [&] {
             store_->set("users", {"", {}});
         }},
        {"id with a slash", [&] { store_->remove("users", "a/b"); }},
        {"id with a control character", [&] { store_->get("users", "a\nb"); }},
        {"id too long", [&] { store_->get("users", std::string(129, 'i')); }},
        {"fields not an object",
         [&] {
             store_->set("users", {"u1", Json::array({1})});
         }},
        {"update fields not an object", [&] { store_->update("users", "u1", 5); }},
        {"NaN",
         [&] {
             store_->update("users", "u1", {{"x", std::nan("")}});
         }},
        {"infinity",
         [&] {
             store_->set("users", {"u1", {{"x", HUGE_VAL}}});
         }},
        {"integer beyond int64",
         [&] {
             store_->update("users", "u1", {{"x", std::numeric_limits<std::uint64_t>::max()}});
         }},
        {"invalid UTF-8",
         [&] {
             store_->update("users", "u1", {{"x", invalidUtf8}});
         }},
        {"invalid UTF-8 key",
         [&] {
             store_->set("users", {"u1", {{invalidUtf8, 1}}});
         }},
        {"U+0000 in a string",
         [&] {
             store_->update("users", "u1", {{"x", withNul}});
         }},
        {"filter field with a quote",
         [&] {
             store_->query({.collection = "users", .where = {{"a') OR 1=1 --", 1}}});
         }},
        {"order field with a dot",
         [&] { store_->query({.collection = "users", .orderBy = OrderBy{"a.b"}}); }},
        {"filter on an object",
         [&] {
             store_->query({.collection = "users", .where = {{"username", {{"a", 1}}}}});
         }},
        {"filter on an array",
         [&] {
             store_->query({.collection = "users", .where = {{"username", {1, 2}}}});
         }},
        {"cursor id with a slash",
         [&] { store_->query({.collection = "users", .startAfterId = "x/y"}); }},
    };
    // The cases share one store and run in order, each expected to throw. The code is compared as
    // well as the exception type, so a not-found or a backend error in its place fails the case.
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const DocumentError& e) {
            EXPECT_EQ(e.code, "invalid-argument") << c.what << ": " << e.what();
        }
    }
    // The first check covers calls aimed at u1 itself, the second those that could have added
    // another document to users, such as the set with an empty id.
    EXPECT_EQ(store_->get("users", "u1")->fields.dump(), snapshot);
    EXPECT_EQ(store_->query({.collection = "users"}).size(), 1u);
}

TEST_P(DocumentStoreTest, UnusualButValidNamesAndValuesAreData) {
    // Keys inside documents are free; values that look like SQL stay values.
    const std::string sneaky = "x'); DROP TABLE documents; --";
    // The same text serves as key and value, next to an id with quotes. The search goes through
    // "k" because a filter's field name, unlike a key inside a document, has to follow the naming
    // rules.
    store_->set("users", {"id with spaces & 'quotes'", {{sneaky, sneaky}, {"k", sneaky}}});
    const auto found = store_->query({.collection = "users", .where = {{"k", sneaky}}});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, "id with spaces & 'quotes'");
    EXPECT_EQ(found[0].fields[sneaky], sneaky);
}

TEST_P(DocumentStoreTest, DataSurvivesReopening) {
    store_->set("artworks", {"a1", {{"publish", true}}});
    store_->update("artworks", "a1", {{"seed", -1}});
    // The first store is closed before the second opens, so the values must come from the database
    // and not from anything the old store held in memory.
    store_.reset();
    auto reopened = database_->open();
    EXPECT_EQ(reopened->get("artworks", "a1")->fields.dump(), R"({"publish":true,"seed":-1})");
}

// Each of 8 threads overwrites its own key in the shared document 25 times, so every key must end
// at 24. The adds run in between and must leave 8 * 25 = 200 likes.
TEST_P(DocumentStoreTest, ConcurrentWritersLoseNothing) {
    // Updates of one document from many threads each read and merge; a lost
    // update would drop another thread's field.
    store_->set("users", {"shared", Json::object()});
    constexpr int threads = 8;
    constexpr int rounds = 25;
    std::vector<std::thread> workers;
    std::atomic<int> failures = 0;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            try {
                for (int r = 0; r < rounds; ++r) {
                    store_->update("users", "shared", {{numbered("t", t), r}});
                    store_->add("likes", {{"userId", numbered("u", t)}});
                }
            } catch (const std::exception&) {
                // An exception that left the thread function would end the whole test program, so
                // it is counted here and reported after the joins. The counter is atomic because
                // several threads may raise it at once.
                ++failures;
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(failures, 0);
    const auto shared = store_->get("users", "shared")->fields;
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(shared[numbered("t", t)], rounds - 1);
    EXPECT_EQ(store_->query({.collection = "likes"}).size(), std::size_t{threads * rounds});
}

// The last argument of setIf is the document the caller believes is stored, and nullopt means it
// expects none. A mismatch is reported as false and writes nothing; it does not throw.
TEST_P(DocumentStoreTest, ConditionalWritesGoThroughOnlyOnWhatWasRead) {
    // Creating: of many writers of one new id, exactly one succeeds, and what
    // is stored is the winner's.
    constexpr int writers = 8;
    for (int round = 0; round < 10; ++round) {
        // Every round races for an id not used before, since creation can be won only once per id.
        // Ten rounds give the threads more chances to overlap.
        const std::string id = numbered("new", round);
        std::atomic<int> wins = 0, winner = -1;
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w)
            threads.emplace_back([&, w] {
                // Each writer stores its own number, so the document itself shows whose write was
                // kept. A losing write that still reached the database would make "by" differ from
                // winner.
                if (store_->setIf("users", {id, {{"by", w}}}, std::nullopt)) {
                    ++wins;
                    winner = w;
                }
            });
        // winner is set only after setIf has returned, so it can be compared with the stored value
        // only once all threads are joined.
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(wins, 1) << id;
        EXPECT_EQ(store_->get("users", id)->fields.value("by", -1), winner.load()) << id;
    }

    // Replacing and removing: only while the stored document is the one read.
    const Document read{"u", {{"v", 1}}};
    ASSERT_TRUE(store_->setIf("users", read, std::nullopt));
    EXPECT_FALSE(store_->setIf("users", {"u", {{"v", 9}}}, std::nullopt)) << "exists";
    ASSERT_TRUE(store_->setIf("users", {"u", {{"v", 2}}}, read));
    EXPECT_FALSE(store_->setIf("users", {"u", {{"v", 3}}}, read)) << "changed since";
    EXPECT_FALSE(store_->removeIf("users", read)) << "changed since";
    EXPECT_EQ(store_->get("users", "u")->fields.dump(), R"({"v":2})");
    // The expected document is built here rather than fetched, so what counts is that its contents
    // match the stored ones.
    EXPECT_TRUE(store_->removeIf("users", {"u", {{"v", 2}}}));
    EXPECT_FALSE(store_->exists("users", "u"));
    // Expecting a document that has since been removed must fail as well; otherwise a late
    // replacement would bring it back, which the last check rules out.
    EXPECT_FALSE(store_->setIf("users", {"u", {{"v", 4}}}, Document{"u", {{"v", 2}}})) << "gone";
    EXPECT_FALSE(store_->exists("users", "u"));
}

} // namespace
} // namespace tavelo::documents::testing
