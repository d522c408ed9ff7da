// Queries: typed equality, the ordering of mixed kinds, and paging with a
// cursor through the app's two feeds.

#include "BackendTest.h"

#include <algorithm>

namespace tavelo::documents::testing {
namespace {

// "a00", "a01", ...: ids whose byte order is their number's order.
std::string artworkId(int i) {
    // Padding to two digits gives 7 as "a07" and 12 as "a12". The order holds only below 100,
    // since "a100" would sort before "a11".
    return (i < 10 ? "a0" : "a") + std::to_string(i);
}

class DocumentQueryTest : public BackendTest {
protected:
    // Every page of q, following the last document of each page.
    std::vector<std::string> pageThrough(Query q, std::size_t pageSize,
                                         std::vector<std::size_t>* sizes = nullptr) {
        // The loop ends only on an empty page, so sizes always closes with a 0, and a store that
        // ignored the cursor would keep it running forever.
        std::vector<std::string> all;
        q.limit = pageSize;
        for (;;) {
            const auto page = store_->query(q);
            if (sizes)
                sizes->push_back(page.size());
            if (page.empty())
                return all;
            for (const auto& document : page)
                all.push_back(document.id);
            q.startAfterId = page.back().id;
        }
    }

    // n artworks "a00".."a<n-1>", every third unpublished, create_date in
    // pairs so that ties need the id to break them.
    void addArtworks(int n) {
        // Integer division makes the pairs: 4 and 5 both get 1700000002. Within a pair the odd
        // artwork belongs to u1 and the even one to u2.
        for (int i = 0; i < n; ++i) {
            const std::string id = artworkId(i);
            store_->set("artworks", {id,
                                     {{"id", id},
                                      {"uid", i % 2 ? "u1" : "u2"},
                                      {"create_date", std::int64_t{1700000000} + i / 2},
                                      {"publish", i % 3 != 0}}});
        }
    }

    // The ids of artworks matching keep, newest first, ties by id descending.
    std::vector<std::string> expectedFeed(int n, const std::function<bool(int)>& keep) {
        std::vector<int> picked;
        for (int i = 0; i < n; ++i)
            if (keep(i))
                picked.push_back(i);
        // Comparing (a / 2, a) mirrors the stored order of create_date, then id: 5, 4, 3 become
        // (2,5), (2,4), (1,3). The ids can stand in as numbers because artworkId keeps their
        // order.
        std::sort(picked.begin(), picked.end(),
                  [](int a, int b) { return std::make_pair(a / 2, a) > std::make_pair(b / 2, b); });
        std::vector<std::string> ids;
        for (int i : picked)
            ids.push_back(artworkId(i));
        return ids;
    }
};
MUREVA_BACKEND_SUITE(DocumentQueryTest);

// Several stored values would be equal under loose comparison, such as 1, 1.0, "1" and true, or
// the integer and the double 10^18. Each filter must still find exactly the one document that
// holds its own kind.
TEST_P(DocumentQueryTest, EqualityComparesTheKindToo) {
    const std::vector<std::pair<std::string, Json>> stored = {
        {"int", 1},          {"double", 1.0},   {"text", "1"},  {"true", true},
        {"false", false},    {"null", nullptr}, {"zero", 0},    {"bigint", 1000000000000000000},
        {"bigdouble", 1e18}, {"fraction", 0.1}, {"array", {1}}, {"object", {{"v", 1}}},
    };
    for (const auto& [id, value] : stored)
        store_->set("things", {id, {{"v", value}}});
    // This document has no "v" at all. The null filter must return only the document "null", so a
    // missing field does not equal null here, although the two sort together.
    store_->set("things", {"missing", {{"other", 1}}});

    for (const auto& [id, value] : stored) {
        // Objects and arrays are stored as bystanders that no filter may match. They can't be
        // filters themselves: the store refuses those with invalid-argument, as DocumentStoreTest
        // checks.
        if (value.is_structured())
            continue;
        const auto found = store_->query({.collection = "things", .where = {{"v", value}}});
        EXPECT_EQ(idsOf(found), std::vector<std::string>{id}) << "filter " << value.dump();
    }
}

TEST_P(DocumentQueryTest, SeveralFiltersMustAllMatch) {
    store_->add("likes", {{"userId", "u1"}, {"artworkId", "a1"}});
    store_->add("likes", {{"userId", "u1"}, {"artworkId", "a2"}});
    store_->add("likes", {{"userId", "u2"}, {"artworkId", "a1"}});
    const auto pair =
        store_->query({.collection = "likes", .where = {{"userId", "u1"}, {"artworkId", "a1"}}});
    ASSERT_EQ(pair.size(), 1u);
    EXPECT_EQ(pair[0].fields["artworkId"], "a1");
    EXPECT_EQ(store_->query({.collection = "likes", .where = {{"userId", "u1"}}}).size(), 2u);
    EXPECT_TRUE(store_->query({.collection = "likes", .where = {{"userId", "u3"}}}).empty());
}

TEST_P(DocumentQueryTest, OrderingRanksKindsThenValuesThenIds) {
    // The ranks are missing or null, then numbers, strings and booleans. Integers and doubles mix
    // by value, so 0 and 0.0 tie and their ids n4 and n5 decide. Strings go by bytes, which puts
    // "B" before "a" and "é" last. A new entry needs an id that sorts at its place in the list,
    // because the final check compares with plain id order.
    const std::vector<std::pair<std::string, Json>> ascending = {
        {"m1", nullptr}, {"m2", Json()}, {"n1", -1e300}, {"n2", -2.5}, {"n3", -1}, {"n4", 0},
        {"n5", 0.0},     {"n6", 0.5},    {"n7", 1},      {"n8", 1e18}, {"s1", ""}, {"s2", "B"},
        {"s3", "a"},     {"s4", "é"},    {"t1", false},  {"t2", true},
    };
    for (const auto& [id, value] : ascending) {
        if (id == "m1")
            store_->set("things", {id, {{"other", 1}}}); // missing sorts with null
        else
            store_->set("things", {id, {{"v", value}}});
    }
    std::vector<std::string> expected;
    for (const auto& entry : ascending)
        expected.push_back(entry.first);

    EXPECT_EQ(idsOf(store_->query({.collection = "things", .orderBy = OrderBy{"v"}})), expected);
    // Reversing the whole list is right only because a descending order turns the id tie-break
    // round too: n5 then comes before n4, and m2 before m1.
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(idsOf(store_->query({.collection = "things", .orderBy = OrderBy{"v", true}})),
              expected);
    // Without an ordering, by id.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(idsOf(store_->query({.collection = "things"})), expected);
}

TEST_P(DocumentQueryTest, FeedsPageWithoutSkipsOrRepeats) {
    constexpr int n = 68; // 45 published
    addArtworks(n);
    const Query published{.collection = "artworks",
                          .where = {{"publish", true}},
                          .orderBy = OrderBy{"create_date", true}};
    // The 45 published artworks fill pages of 20, 20 and 5, and the closing 0 is the empty page
    // that ends pageThrough. A short page is not taken as the end.
    std::vector<std::size_t> sizes;
    EXPECT_EQ(pageThrough(published, 20, &sizes),
              expectedFeed(n, [](int i) { return i % 3 != 0; }));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{20, 20, 5, 0}));

    // u1 owns the odd numbers, one from each create_date pair, so this feed has no ties. Its 34
    // artworks come in four pages of 7 and one of 6.
    const Query own{.collection = "artworks",
                    .where = {{"uid", "u1"}},
                    .orderBy = OrderBy{"create_date", true}};
    EXPECT_EQ(pageThrough(own, 7), expectedFeed(n, [](int i) { return i % 2 == 1; }));

    // Pages of 9 cut through pairs: the first ends with a08, while a09 with the same create_date
    // opens the second. A cursor that compared only the date would skip a09 or repeat a08.
    Query ascendingAll{.collection = "artworks", .orderBy = OrderBy{"create_date"}};
    auto everything = expectedFeed(n, [](int) { return true; });
    std::reverse(everything.begin(), everything.end());
    EXPECT_EQ(pageThrough(ascendingAll, 9), everything);
}

// With 30 artworks the first page is a29, a28, a26, a25, a23, which makes a23 the cursor. The next
// one, a22, shares its create_date, so the position depends on both the date and the id.
TEST_P(DocumentQueryTest, CursorByDocumentOutlivesTheDeletedDocument) {
    addArtworks(30);
    Query feed{.collection = "artworks",
               .where = {{"publish", true}},
               .orderBy = OrderBy{"create_date", true},
               .limit = 5};
    const auto first = store_->query(feed);
    ASSERT_EQ(first.size(), 5u);
    // The expected remainder is read by id while the cursor document still exists, so it must come
    // before the removal. The lambda changes a copy and leaves feed without a cursor.
    const auto rest = idsOf(store_->query([&] {
        Query q = feed;
        q.limit.reset();
        q.startAfterId = first.back().id;
        return q;
    }()));

    ASSERT_TRUE(store_->remove("artworks", first.back().id));
    feed.limit.reset();
    // The whole document carries its own create_date and id, so the store can find the position
    // without looking the document up.
    feed.startAfterDocument = first.back();
    EXPECT_EQ(idsOf(store_->query(feed)), rest);

    // Only the id cursor may be set now. An id alone gives no create_date to continue from, and
    // once its document is gone the query must fail with not-found rather than restart or return
    // nothing.
    feed.startAfterDocument.reset();
    feed.startAfterId = first.back().id;
    try {
        store_->query(feed);
        ADD_FAILURE() << "a deleted cursor id was accepted";
    } catch (const DocumentError& e) {
        EXPECT_EQ(e.code, "not-found");
    }
}

// A limit of 0 means no documents, unlike an unset limit, which returns everything. A collection
// that was never written to reads as empty and is not an error.
TEST_P(DocumentQueryTest, LimitZeroAndEmptyCollections) {
    EXPECT_TRUE(store_->query({.collection = "artworks", .limit = 20}).empty());
    addArtworks(3);
    EXPECT_TRUE(store_->query({.collection = "artworks", .limit = 0}).empty());
    EXPECT_EQ(store_->query({.collection = "artworks", .limit = 2}).size(), 2u);
}

} // namespace
} // namespace tavelo::documents::testing
