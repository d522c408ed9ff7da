/*
 * Checks who may read, write and query documents by sending real requests to a running server and
 * comparing the status with the expected one. The fixture first builds a small world: an
 * unpublished artwork of alice, a published one of bob, a user document, a like and an admin. The
 * tests then run tables of cases against it, in order, so an allowed write changes what later rows
 * meet. The link test near the middle needs no server and covers the parser that the picture rules
 * are tried against.
 */
#include "TwoUsersTest.h"
#include "storage/DownloadLink.h"
#include "util/Crypto.h"

#include <gtest/gtest.h>

using nlohmann::ordered_json;
using tavelo::cloud::DownloadLink;
using tavelo::cloud::downloadLink;
using tavelo::cloud::parseDownloadLink;
using tavelo::cloud::testing::CloudProcess;
using tavelo::cloud::testing::Session;

namespace {

// Wraps the fields in the envelope that document writes expect, as body text: {"seed":5} becomes
// {"fields":{"seed":5}}.
std::string fields(const ordered_json& f) {
    return ordered_json{{"fields", f}}.dump();
}

// Without picture links: the rules on them have their own test.
ordered_json artwork(const std::string& uid, long long date, bool publish) {
    return {{"id", "x"},           {"uid", uid},   {"username", "u"},
            {"create_date", date}, {"width", 512}, {"height", 512},
            {"bucketPath", "d"},   {"seed", -1},   {"promptConfig", "{}"},
            {"publish", publish}};
}

// Takes the document by value and adds to the copy, so one base artwork can serve many cases. The
// links are JSON values, not strings, so null, numbers and objects can be tried too.
ordered_json withLinks(ordered_json fields, const ordered_json& image,
                       const ordered_json& thumbnail) {
    fields["imageUrl"] = image;
    fields["thumbnailUrl"] = thumbnail;
    return fields;
}

const std::string& png = tavelo::cloud::testing::onePixelPng;

// Adds an admin and some stored documents to the two users of the base class; the test bodies rely
// on these exact ids and owners.
class DocumentAccessTest : public tavelo::cloud::testing::TwoUsersTest {
protected:
    void SetUp() override {
        TwoUsersTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it must be checked here
        // before a server is used that may not be running.
        if (IsSkipped())
            return;
        admin = cloud.signUp("admin@example.com");
        // Starts at -1 so that a command which never reported its status cannot pass for success.
        int status = -1;
        // The grant runs as a separate command while the server is up. The admin's token was
        // issued before it and is used unchanged afterwards, so the right does not depend on
        // signing in again.
        cloud.runCommand({"admin", "grant", "admin@example.com"}, &status);
        ASSERT_EQ(status, 0);
        put(alice, "/v1/documents/artworks/art-a", artwork(alice.uid, 1, false), 200);
        put(bob, "/v1/documents/artworks/art-b", artwork(bob.uid, 2, false), 200);
        // An owner may not publish, so the artwork is created unpublished by bob and then replaced
        // by the admin with publish set, still under bob's uid.
        put(admin, "/v1/documents/artworks/art-b", artwork(bob.uid, 2, true), 200);
        put(alice, "/v1/documents/users/" + alice.uid, {{"username", "alice"}}, 200);
        auto like =
            cloud.call("POST", "/v1/documents/likes",
                       fields({{"userId", alice.uid}, {"artworkId", "art-b"}}), alice.idToken);
        ASSERT_EQ(like.status, 201);
        // The server chose this id, so the cases that read or delete the like have to take it from
        // here.
        aliceLike = like.json["id"];
    }

    void put(const Session& who, const std::string& path, const ordered_json& f, int status) {
        auto reply = cloud.call("PUT", path, fields(f), who.idToken);
        // A fatal assertion leaves only this function, not the test that called it; the caller
        // goes on after a failed put.
        ASSERT_EQ(reply.status, status) << path << " " << reply.body;
    }

    // The download link the server hands out for a new object of `who`.
    std::string upload(const Session& who, const std::string& path) {
        auto reply = cloud.call("PUT", "/v1/storage/objects/" + path, png, who.idToken);
        // Not an ASSERT, because those need a function returning void. After a failure the result
        // may be an empty link.
        EXPECT_EQ(reply.status, 200) << path << " " << reply.body;
        return reply.json.value("downloadUrl", "");
    }

    // The start of the links this server makes (no --public-url: its listen address).
    std::string publicUrl() const { return "http://127.0.0.1:" + std::to_string(cloud.port()); }

    Session admin;
    std::string aliceLike;
};

} // namespace

// Registers the suite for the storage backends, so each TEST_P below runs against both and the
// rules must not depend on the store.
MUREVA_BACKEND_SUITE(DocumentAccessTest);

TEST_P(DocumentAccessTest, EnforcesTheRulesOfEachCollection) {
    // Only makes the query rows read like the document rows, which use fields() for the envelope.
    auto query = [](ordered_json q) { return q.dump(); };
    // Holds one request and its expected status; the name appears in the failure message, since
    // the rows share one assertion.
    struct Case {
        const char* name;
        const Session* who;
        std::string method, path, body;
        int status;
    };
    // The rows run from top to bottom against one server. Refused writes leave no trace, so they
    // can stand in front; 404 against 403 matters too, as bob's own missing document is reported
    // as absent while alice's is simply refused.
    const std::vector<Case> cases = {
        {"own user document", &alice, "GET", "/v1/documents/users/" + alice.uid, "", 200},
        {"absent own user document", &bob, "GET", "/v1/documents/users/" + bob.uid, "", 404},
        {"another's user document", &bob, "GET", "/v1/documents/users/" + alice.uid, "", 403},
        {"write another's user document", &bob, "PUT", "/v1/documents/users/" + alice.uid,
         fields({{"username", "x"}}), 403},
        {"create artwork under another uid", &alice, "PUT", "/v1/documents/artworks/new",
         fields(artwork(bob.uid, 3, false)), 403},
        {"create own artwork published", &alice, "PUT", "/v1/documents/artworks/new",
         fields(artwork(alice.uid, 3, true)), 403},
        {"read another's unpublished artwork", &bob, "GET", "/v1/documents/artworks/art-a", "",
         403},
        {"read a published artwork", &alice, "GET", "/v1/documents/artworks/art-b", "", 200},
        {"admin reads an unpublished artwork", &admin, "GET", "/v1/documents/artworks/art-a", "",
         200},
        {"update another's artwork", &bob, "PATCH", "/v1/documents/artworks/art-a",
         fields({{"seed", 5}}), 403},
        {"give an artwork away", &alice, "PATCH", "/v1/documents/artworks/art-a",
         fields({{"uid", bob.uid}}), 403},
        {"publish own artwork", &alice, "PATCH", "/v1/documents/artworks/art-a",
         fields({{"publish", true}}), 403},
        {"publish another's artwork", &bob, "PATCH", "/v1/documents/artworks/art-a",
         fields({{"publish", true}}), 403},
        {"unpublish another's artwork", &alice, "PATCH", "/v1/documents/artworks/art-b",
         fields({{"publish", false}}), 403},
        {"unpublish by replacing another's artwork", &alice, "PUT", "/v1/documents/artworks/art-b",
         fields(artwork(bob.uid, 2, false)), 403},
        {"publish as a string", &admin, "PATCH", "/v1/documents/artworks/art-a",
         fields({{"publish", "yes"}}), 400},
        {"delete another's artwork", &alice, "DELETE", "/v1/documents/artworks/art-b", "", 403},
        {"update an absent artwork", &alice, "PATCH", "/v1/documents/artworks/none",
         fields({{"seed", 1}}), 404},
        {"like as someone else", &alice, "POST", "/v1/documents/likes",
         fields({{"userId", bob.uid}, {"artworkId", "art-b"}}), 403},
        {"delete another's like", &bob, "DELETE", "/v1/documents/likes/" + aliceLike, "", 403},
        {"read another's like", &bob, "GET", "/v1/documents/likes/" + aliceLike, "", 403},
        {"add to users", &alice, "POST", "/v1/documents/users", fields({{"username", "x"}}), 403},
        {"internal collection", &alice, "GET", "/v1/documents/_accounts/" + alice.uid, "", 403},
        {"unknown collection", &alice, "PUT", "/v1/documents/other/x",
         fields(ordered_json::object()), 403},
        {"query own artworks", &alice, "POST", "/v1/query",
         query({{"collection", "artworks"}, {"where", {{{"field", "uid"}, {"value", alice.uid}}}}}),
         200},
        {"query another's artworks", &alice, "POST", "/v1/query",
         query({{"collection", "artworks"}, {"where", {{{"field", "uid"}, {"value", bob.uid}}}}}),
         403},
        {"query the feed", &bob, "POST", "/v1/query",
         query({{"collection", "artworks"}, {"where", {{{"field", "publish"}, {"value", true}}}}}),
         200},
        {"query every artwork", &alice, "POST", "/v1/query", query({{"collection", "artworks"}}),
         403},
        {"admin queries every artwork", &admin, "POST", "/v1/query",
         query({{"collection", "artworks"}}), 200},
        {"query others' likes", &bob, "POST", "/v1/query",
         query(
             {{"collection", "likes"}, {"where", {{{"field", "artworkId"}, {"value", "art-b"}}}}}),
         403},
        {"query users", &admin, "POST", "/v1/query", query({{"collection", "users"}}), 403},
        {"filter on an unknown field", &alice, "POST", "/v1/query",
         query({{"collection", "artworks"}, {"where", {{{"field", "colour"}, {"value", 1}}}}}),
         400},
        {"order by an unknown field", &alice, "POST", "/v1/query",
         query({{"collection", "likes"},
                {"where", {{{"field", "userId"}, {"value", alice.uid}}}},
                {"orderBy", {{"field", "date"}}}}),
         400},
        // Allowed writes last: they change what the rows above read.
        {"admin publishes", &admin, "PATCH", "/v1/documents/artworks/art-a",
         fields({{"publish", true}}), 200},
        {"delete own like", &alice, "DELETE", "/v1/documents/likes/" + aliceLike, "", 204},
        {"admin deletes another's artwork", &admin, "DELETE", "/v1/documents/artworks/art-b", "",
         204},
        {"delete it again", &admin, "DELETE", "/v1/documents/artworks/art-b", "", 404},
    };
    for (const auto& c : cases) {
        auto reply = cloud.call(c.method, c.path, c.body, c.who->idToken);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        // The status alone could come from another refusal; the code confirms that it was the
        // access rule.
        if (c.status == 403) {
            EXPECT_EQ(reply.errorCode(), "permission-denied") << c.name;
        }
    }
}

// Who made a published artwork may be shown to anyone signed in; the rest of
// the user document (the e-mail address) stays its user's.
TEST_P(DocumentAccessTest, UserNamesGiveOnlyTheNameAndKindOfAccount) {
    // Stores an e-mail address so that there is something to leak: the exact comparison below
    // fails if it appears in the reply.
    put(bob, "/v1/documents/users/" + bob.uid,
        {{"username", "Bob"}, {"loginProvider", "EMAIL"}, {"email", "bob@example.com"}}, 200);
    const auto names = [&](const ordered_json& body, const std::string& token) {
        return cloud.call("POST", "/v1/users/names", body.dump(), token);
    };
    // Asks for a uid that does not exist along with two that do. It is left out of the reply and
    // does not make the request fail.
    const auto reply = names({{"uids", {bob.uid, alice.uid, "nobody"}}}, alice.idToken);
    ASSERT_EQ(reply.status, 200) << reply.body;
    // Alice's document has no loginProvider, so it is reported as empty text. ordered_json
    // compares members in order as well, so bob has to come before alice, as in the request.
    EXPECT_EQ(reply.json["names"],
              ordered_json({{bob.uid, {{"username", "Bob"}, {"loginProvider", "EMAIL"}}},
                            {alice.uid, {{"username", "alice"}, {"loginProvider", ""}}}}));
    struct Refused {
        const char* name;
        ordered_json body;
        std::string token;
        int status;
    };
    // One row per reason. The last one repeats a single uid 101 times, so the limit counts the
    // entries as sent; counting distinct users would give 1 and let it through.
    for (const Refused& c :
         {Refused{"signed out", {{"uids", {bob.uid}}}, "", 401},
          Refused{"no list", ordered_json::object(), alice.idToken, 400},
          Refused{"empty list", {{"uids", ordered_json::array()}}, alice.idToken, 400},
          Refused{"not texts", {{"uids", {1}}}, alice.idToken, 400},
          Refused{"too many",
                  {{"uids", std::vector<std::string>(101, bob.uid)}},
                  alice.idToken,
                  400}}) {
        EXPECT_EQ(names(c.body, c.token).status, c.status) << c.name;
    }
}

TEST_P(DocumentAccessTest, RefusesMalformedBodiesAndChangesNothing) {
    const std::string path = "/v1/documents/artworks/art-a";
    // In order: text that is not JSON, an array in place of the object, fields as an array, no
    // fields at all, and fields as a string. All aim at an artwork that alice may edit, so only
    // the shape can be the reason for a refusal.
    const std::pair<std::string, std::string> bodies[] = {
        {"PUT", "{broken"},
        {"PUT", "[1,2]"},
        {"PUT", R"({"fields":[1]})"},
        {"PUT", R"({"other":{}})"},
        {"PATCH", R"({"fields":"seed"})"},
    };
    // Kept as raw text, so the comparison after the loop also notices a change in type or order.
    auto before = cloud.call("GET", path, "", alice.idToken).body;
    for (const auto& [method, body] : bodies) {
        auto reply = cloud.call(method, path, body, alice.idToken);
        EXPECT_EQ(reply.status, 400) << body;
        // Text that cannot be parsed and JSON of the wrong shape have different codes; either is
        // accepted here.
        EXPECT_TRUE(reply.errorCode() == "invalid-json" || reply.errorCode() == "invalid-argument");
    }
    EXPECT_EQ(cloud.call("GET", path, "", alice.idToken).body, before);

    // Covers a missing collection, a filter list that is an object, a filter without a value,
    // limits of zero and of the wrong type, and a non-boolean direction. Several name likes
    // without a userId filter, which would be refused with 403 if well formed, so the shape is
    // judged before access.
    const std::string queries[] = {
        R"({"where":[]})",
        R"({"collection":"likes","where":{"userId":"x"}})",
        R"({"collection":"likes","where":[{"field":"userId"}]})",
        R"({"collection":"likes","limit":0})",
        R"({"collection":"likes","limit":"5"})",
        R"({"collection":"likes","orderBy":{"field":"userId","descending":"yes"}})",
    };
    for (const auto& body : queries)
        EXPECT_EQ(cloud.call("POST", "/v1/query", body, alice.idToken).status, 400) << body;
}

TEST_P(DocumentAccessTest, KeepsValueTypesExactly) {
    // Picks values that are easily mixed up: 1, 1.0 and "1" differ only in type, false and null
    // could be dropped as empty, and 9007199254740993 is 2^53 + 1, which a double cannot hold.
    ordered_json typed = {{"username", "a"}, {"n", 1},
                          {"d", 1.0},        {"big", 9007199254740993LL},
                          {"s", "1"},        {"b", false},
                          {"z", nullptr},    {"o", {{"k", ordered_json::array({1, 2.5, "x"})}}}};
    put(alice, "/v1/documents/users/" + alice.uid, typed, 200);
    auto reply = cloud.call("GET", "/v1/documents/users/" + alice.uid, "", alice.idToken);
    // Compares text, because the JSON library treats 1 and 1.0 as equal; dump() writes them
    // differently and so shows a changed type.
    EXPECT_EQ(reply.json["fields"].dump(), typed.dump());
}

TEST_P(DocumentAccessTest, PagesTheFeedNewestFirst) {
    // Dates run from 100 to 124. With art-b, published with date 2, the feed holds 26 artworks.
    for (int i = 0; i < 25; ++i)
        put(admin, "/v1/documents/artworks/feed-" + std::to_string(i),
            artwork(admin.uid, 100 + i, true), 200);
    // Unpublished but with the newest date, so if the filter let it through it would come first on
    // the first page.
    put(admin, "/v1/documents/artworks/hidden", artwork(admin.uid, 500, false), 200);
    ordered_json query = {{"collection", "artworks"},
                          {"where", {{{"field", "publish"}, {"value", true}}}},
                          {"orderBy", {{"field", "create_date"}, {"descending", true}}},
                          {"limit", 10}};
    std::vector<long long> dates;
    std::vector<std::size_t> pageSizes;
    // Four requests are enough for 26 documents in pages of 10: three with content and one empty
    // page that marks the end.
    for (int page = 0; page < 4; ++page) {
        auto reply = cloud.call("POST", "/v1/query", query.dump(), bob.idToken);
        ASSERT_EQ(reply.status, 200) << reply.body;
        const auto& documents = reply.json["documents"];
        pageSizes.push_back(documents.size());
        for (const auto& doc : documents)
            dates.push_back(doc["fields"]["create_date"]);
        // Needed before the cursor is taken, as back() on an empty array is undefined.
        if (documents.empty())
            break;
        // Alternate the two cursor forms: the whole last document, or its id.
        if (page % 2 == 0)
            query["startAfter"] = documents.back();
        else
            query["startAfter"] = {{"id", documents.back()["id"]}};
    }
    EXPECT_EQ(pageSizes, (std::vector<std::size_t>{10, 10, 6, 0})); // 25 and art-b, not "hidden"
    // Read from the back the dates must rise, which means newest first across the page borders
    // too. A document repeated or skipped at a border would change the page sizes checked above.
    EXPECT_TRUE(std::is_sorted(dates.rbegin(), dates.rend()));
    // The newest published artwork is the last one made in the loop: 100 + 24.
    EXPECT_EQ(dates.front(), 124);
}

TEST_P(DocumentAccessTest, ArtworkPicturesMustBeLinksToTheOwnersObjects) {
    // Alice, bob and the admin each own at least one real object, so a refusal below is about
    // whose object it is and not about a link that leads nowhere.
    const std::string aliceImage = upload(alice, "images/20250131/a.png");
    const std::string aliceThumb = upload(alice, "thumbnails/20250131/t_a.png");
    const std::string bobImage = upload(bob, "images/20250131/b.png");
    const std::string bobThumb = upload(bob, "thumbnails/20250131/t_b.png");
    const std::string adminImage = upload(admin, "images/20250131/admin.png");
    const std::string deletedImage = upload(alice, "images/20250131/deleted.png");
    // The link was valid when handed out; deleting the object turns it into one whose owner can no
    // longer be confirmed.
    ASSERT_EQ(
        cloud.call("DELETE", "/v1/storage/objects/images/20250131/deleted.png", "", alice.idToken)
            .status,
        204);
    // Taken apart so that cases can combine a path with a token that does not belong to it. The
    // links come straight from the server, so parsing has to succeed and the result is used
    // unchecked.
    const DownloadLink alicePicture = *parseDownloadLink(publicUrl(), aliceImage);
    const DownloadLink bobPicture = *parseDownloadLink(publicUrl(), bobImage);
    // The link without scheme, host and port. Put behind another host it gives an address that is
    // right in everything but the server.
    const std::string linkPath = aliceImage.substr(publicUrl().size());

    // The artwork itself is one alice may create, unpublished and under her uid, so only the two
    // links can decide the outcome.
    auto own = [&](const ordered_json& image, const ordered_json& thumbnail) {
        return fields(withLinks(artwork(alice.uid, 3, false), image, thumbnail));
    };
    auto patch = [](const char* field, const ordered_json& value) {
        return fields({{field, value}});
    };
    struct Case {
        const char* name;
        const Session* who;
        std::string method, path, body;
        int status;
    };
    // Shared by most rows: the first creates it, the second replaces both links with null, and the
    // refused ones that follow must leave that in place.
    const std::string fresh = "/v1/documents/artworks/fresh";
    // Order matters in places. Alice's thumbnail is put on art-a before the admin tries to hand
    // art-a to bob, and that is what the last row turns on: under the new uid the link would lead
    // to another user's object. Wrong types give 400, while text that is not an acceptable link
    // gives 403.
    const std::vector<Case> cases = {
        {"own links", &alice, "PUT", fresh, own(aliceImage, aliceThumb), 200},
        {"null links", &alice, "PUT", fresh, own(nullptr, nullptr), 200},
        {"another user's object", &alice, "PUT", fresh, own(bobImage, aliceThumb), 403},
        {"another user's thumbnail", &alice, "PUT", fresh, own(aliceImage, bobThumb), 403},
        {"a deleted object", &alice, "PUT", fresh, own(deletedImage, aliceThumb), 403},
        {"an unknown token", &alice, "PUT", fresh,
         own(downloadLink(publicUrl(), {tavelo::cloud::randomToken(), alicePicture.path}),
             aliceThumb),
         403},
        {"another object's token", &alice, "PUT", fresh,
         own(downloadLink(publicUrl(), {bobPicture.token, alicePicture.path}), aliceThumb), 403},
        {"an outside host", &alice, "PUT", fresh,
         own("https://pictures.example" + linkPath, aliceThumb), 403},
        {"a file URL", &alice, "PUT", fresh,
         own("file:///home/user/.local/share/mureva/preferences.db", aliceThumb), 403},
        {"another spelling of the link", &alice, "PUT", fresh,
         own(aliceImage.substr(0, aliceImage.rfind("%2F")) + "%2f" +
                 aliceImage.substr(aliceImage.rfind("%2F") + 3),
             aliceThumb),
         403},
        {"a link with a query", &alice, "PUT", fresh, own(aliceImage + "?size=1", aliceThumb), 403},
        {"an empty link", &alice, "PUT", fresh, own("", aliceThumb), 403},
        {"a number", &alice, "PUT", fresh, own(42, aliceThumb), 400},
        {"an object", &alice, "PUT", fresh, own({{"url", aliceImage}}, aliceThumb), 400},
        {"a store-chosen id", &alice, "POST", "/v1/documents/artworks", own(bobImage, bobThumb),
         403},
        {"update to another's object", &alice, "PATCH", "/v1/documents/artworks/art-a",
         patch("thumbnailUrl", bobThumb), 403},
        {"update to an own object", &alice, "PATCH", "/v1/documents/artworks/art-a",
         patch("thumbnailUrl", aliceThumb), 200},
        // An admin curating someone's artwork is held to that user's objects.
        {"admin sets the owner's link", &admin, "PATCH", "/v1/documents/artworks/art-b",
         patch("imageUrl", bobImage), 200},
        {"admin sets an own object on another's artwork", &admin, "PATCH",
         "/v1/documents/artworks/art-b", patch("thumbnailUrl", adminImage), 403},
        {"admin re-saves another's artwork", &admin, "PUT", "/v1/documents/artworks/art-b",
         fields(withLinks(artwork(bob.uid, 2, false), bobImage, bobThumb)), 200},
        {"admin gives an artwork away with its links", &admin, "PATCH",
         "/v1/documents/artworks/art-a", patch("uid", bob.uid), 403},
    };
    for (const auto& c : cases) {
        auto reply = cloud.call(c.method, c.path, c.body, c.who->idToken);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        // The table holds two kinds of refusal, 400 and 403, so the expected status is enough to
        // pick the expected code.
        if (c.status >= 400) {
            EXPECT_EQ(reply.errorCode(), c.status == 403 ? "permission-denied" : "invalid-argument")
                << c.name;
        }
    }
    auto stored = cloud.call("GET", fresh, "", alice.idToken);
    // The last accepted write to this document was the one with null links, so a link here could
    // only come from a refused one.
    EXPECT_TRUE(stored.json["fields"]["imageUrl"].is_null()) << "a refused write changed it";
}

TEST_P(DocumentAccessTest, LinksWhoseObjectIsGoneDoNotLockTheArtwork) {
    const std::string image = upload(alice, "images/20250131/kept.png");
    const std::string thumbnail = upload(alice, "thumbnails/20250131/t_kept.png");
    const ordered_json document = withLinks(artwork(alice.uid, 4, false), image, thumbnail);
    put(alice, "/v1/documents/artworks/kept", document, 200);
    // Only the image is deleted; the thumbnail stays valid, so the dead image link alone is behind
    // the refusal at the end.
    ASSERT_EQ(
        cloud.call("DELETE", "/v1/storage/objects/images/20250131/kept.png", "", alice.idToken)
            .status,
        204);

    // The dead link was checked when it was written: the artwork stays curatable and
    // editable, but the link cannot be written into another document.
    auto patchKept = [&](const Session& who, const ordered_json& f) {
        return cloud.call("PATCH", "/v1/documents/artworks/kept", fields(f), who.idToken).status;
    };
    // Neither patch touches the link fields. The admin goes first, so the owner's edit also covers
    // an artwork that is already published.
    EXPECT_EQ(patchKept(admin, {{"publish", true}}), 200);
    EXPECT_EQ(patchKept(alice, {{"seed", 7}}), 200);
    // The same body was accepted for "kept" while the image existed. A new document has no earlier
    // link to fall back on, so the check runs in full and fails.
    put(alice, "/v1/documents/artworks/copy", document, 403);
}

// Works on strings alone, so it needs neither a server nor a backend. The base has a path of its
// own, "/api", to cover a server that is reached below a prefix.
TEST(DownloadLinkTest, ReadsBackOnlyTheFormTheServerMakes) {
    const std::string base = "https://cloud.example/api";
    const std::string link = downloadLink(base, {"tok-1_A", "images/20250131/a b.png"});
    // The object path becomes one segment: its slashes turn into %2F and the space into %20, so "a
    // b.png" ends as "a%20b.png".
    EXPECT_EQ(link, base + "/v1/storage/download/tok-1_A/images%2F20250131%2Fa%20b.png");
    // Reading the link back must give the token and the decoded path it was made from.
    auto read = parseDownloadLink(base, link);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->token, "tok-1_A");
    EXPECT_EQ(read->path, "images/20250131/a b.png");

    // Some of these begin with the base as text but go on with other characters, so comparing the
    // prefix is not enough. Others decode to a usable path but are spelled differently: lower-case
    // %2f, bare slashes, a query or a fragment. The rest lack a token or path, end inside an
    // escape, or name another route.
    const std::string refused[] = {
        "http://127.0.0.1:8787/v1/storage/download/tok/images%2Fa.png", // the listen address
        "https://cloud.example/api.evil.example/v1/storage/download/tok/images%2Fa.png",
        "https://cloud.example/api@evil.example/v1/storage/download/tok/images%2Fa.png",
        "https://cloud.example/v1/storage/download/tok/images%2Fa.png", // without the base path
        base + "/v1/storage/download/tok/images%2fa.png",
        base + "/v1/storage/download/tok/images/a.png",
        base + "/v1/storage/download/tok/images%2Fa.png?x=1",
        base + "/v1/storage/download/tok/images%2Fa.png#x",
        base + "/v1/storage/download//images%2Fa.png",
        base + "/v1/storage/download/tok/",
        base + "/v1/storage/download/tok",
        base + "/v1/storage/download/tok/images%2",
        base + "/v1/storage/objects/images/a.png",
    };
    // The parser answers with an empty optional for text it does not accept, so a bad link needs
    // no exception handling by its callers.
    for (const auto& address : refused)
        EXPECT_FALSE(parseDownloadLink(base, address)) << address;
}

TEST_P(DocumentAccessTest, ReadsACursorLikeItsDocument) {
    // Gives the feed a second published artwork next to art-b, owned by the admin.
    put(admin, "/v1/documents/artworks/feed-1", artwork(admin.uid, 10, true), 200);
    put(bob, "/v1/documents/artworks/bob-private", artwork(bob.uid, 5, false), 200);
    // The cursor is only an id, so the server has to look up that document to learn its
    // create_date. This lookup is what the access rule must cover: where the page starts would
    // otherwise reveal the date.
    auto page = [&](const std::string& cursor) {
        ordered_json query = {{"collection", "artworks"},
                              {"where", {{{"field", "publish"}, {"value", true}}}},
                              {"orderBy", {{"field", "create_date"}}},
                              {"startAfter", {{"id", cursor}}}};
        return cloud.call("POST", "/v1/query", query.dump(), alice.idToken);
    };
    struct Case {
        const char* cursor;
        int status;
    };
    // The cursor need not match the filter: art-a is unpublished and not in the feed, yet alice
    // may read it and so may start from it. An id that does not exist gives 404, as reading it
    // would.
    const Case cases[] = {
        {"bob-private", 403}, // another's unpublished artwork: reading it is refused too
        {"art-b", 200},       // published: readable, so usable as a cursor
        {"art-a", 200},       // alice's own, unpublished
        {"never-was", 404},
    };
    for (const auto& c : cases) {
        auto reply = page(c.cursor);
        EXPECT_EQ(reply.status, c.status) << c.cursor << ": " << reply.body;
        if (c.status == 403) {
            EXPECT_EQ(reply.errorCode(), "permission-denied");
            // A refusal must not carry part of the page along with the error.
            EXPECT_FALSE(reply.json.contains("documents"));
        }
    }
    // A cursor given with its fields reveals nothing stored, so any id may go with them.
    ordered_json query = {
        {"collection", "artworks"},
        {"where", {{{"field", "publish"}, {"value", true}}}},
        {"orderBy", {{"field", "create_date"}}},
        {"startAfter", {{"id", "bob-private"}, {"fields", {{"create_date", 3}}}}}};
    // The same id was refused above when sent alone. Here the position comes from the request's
    // own create_date of 3, so the stored document is not needed.
    EXPECT_EQ(cloud.call("POST", "/v1/query", query.dump(), alice.idToken).status, 200);
}

TEST_P(DocumentAccessTest, RefusesFieldNamesOutsideThePattern) {
    const std::string path = "/v1/documents/users/" + alice.uid;
    // In order: a space and punctuation, the empty name, one character over the limit of 64, a
    // leading digit, a dot, a letter outside ASCII, and a hyphen.
    const std::string bad[] = {"bad name!", "", std::string(65, 'a'), "1abc", "a.b", "é", "a-b"};
    for (const auto& name : bad) {
        // Replacing and merging are tried separately, and the POST below adds creation under a
        // store-chosen id, so a bad name is refused on all three ways in.
        for (const char* method : {"PUT", "PATCH"}) {
            auto reply = cloud.call(method, path, fields({{name, 1}}), alice.idToken);
            EXPECT_EQ(reply.status, 400) << method << " \"" << name << "\"";
            EXPECT_EQ(reply.errorCode(), "invalid-argument");
        }
        auto added = cloud.call("POST", "/v1/documents/likes",
                                fields({{"userId", alice.uid}, {name, 1}}), alice.idToken);
        EXPECT_EQ(added.status, 400) << "POST \"" << name << "\"";
    }
    // A name such as "a.b" could be taken for a path into a nested value, so it is checked that
    // nothing of it was stored.
    EXPECT_FALSE(cloud.call("GET", path, "", alice.idToken).json["fields"].contains("a.b"));
    // The edges of the pattern are stored; keys inside values stay free.
    const ordered_json good = {
        {std::string(64, 'z'), 1}, {"_x", 2}, {"A9_", 3}, {"o", {{"any key at all!", 4}}}};
    // Covers 64 characters, a leading underscore, and digits after the first place. "any key at
    // all!" sits inside a value, where the pattern does not apply.
    put(alice, path, good, 200);
    EXPECT_EQ(cloud.call("GET", path, "", alice.idToken).json["fields"], good);
}

TEST_P(DocumentAccessTest, KeepsIntegersIntegersOrRefusesThem) {
    const std::string path = "/v1/documents/users/" + alice.uid;
    struct Case {
        const char* literal;
        int status;
    };
    // The accepted numbers include both ends of the signed 64-bit range. One step beyond either
    // end is refused, not rounded or wrapped, and so are much longer numbers.
    const Case cases[] = {
        {"9223372036854775807", 200},  {"-9223372036854775808", 200},
        {"9007199254740993", 200}, // above 2^53: a double would round it
        {"9223372036854775808", 400},  {"-9223372036854775809", 400},
        {"18446744073709551616", 400}, {"123456789012345678901234567890", 400},
    };
    for (const auto& c : cases) {
        // The body is put together as text so that the digits reach the server as written; a JSON
        // value built here could not hold the numbers that are out of range.
        const std::string body = std::string(R"({"fields":{"n":)") + c.literal + "}}";
        auto reply = cloud.call("PUT", path, body, alice.idToken);
        EXPECT_EQ(reply.status, c.status) << c.literal << ": " << reply.body;
        if (c.status != 200)
            continue;
        // Read back as the same integer, as text and through an equality filter.
        auto stored = cloud.call("GET", path, "", alice.idToken);
        // The closing brace is part of the search, so a stored "9007199254740993.0" or a number
        // with more digits does not match.
        EXPECT_NE(stored.body.find(std::string(R"("n":)") + c.literal + "}"), std::string::npos)
            << stored.body;
        // The text could look right in a form the parser reads as something else; this confirms
        // the type as well.
        EXPECT_TRUE(stored.json["fields"]["n"].is_number_integer()) << c.literal;
        // Stores the number where a real like has an id in text form, because likes can be queried
        // by this field while users cannot be queried at all.
        const std::string like = std::string(R"({"fields":{"userId":")") + alice.uid +
                                 R"(","artworkId":)" + c.literal + "}}";
        ASSERT_EQ(cloud.call("POST", "/v1/documents/likes", like, alice.idToken).status, 201);
        // The userId filter is what makes the query allowed for alice; the number is the part
        // under test.
        const std::string query = std::string(R"({"collection":"likes","where":[)") +
                                  R"({"field":"userId","value":")" + alice.uid + R"("},)" +
                                  R"({"field":"artworkId","value":)" + c.literal + "}]}";
        auto found = cloud.call("POST", "/v1/query", query, alice.idToken);
        // Likes from earlier rounds and the one from SetUp are still stored, so exactly one hit
        // shows that the filter compares the full integer and does not take a nearby value for it.
        EXPECT_EQ(found.json["documents"].size(), 1u) << c.literal << ": " << found.body;
    }
}
