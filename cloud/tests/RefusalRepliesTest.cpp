// The replies a client's mistakes get, to the byte: apps match on the status,
// the error code and its further members, and show the message, so a refusal
// must read the same whichever step of a route finds it.

#include "TwoUsersTest.h"

#include <gtest/gtest.h>

using nlohmann::ordered_json;
using tavelo::cloud::testing::Session;

namespace {

class RefusalRepliesTest : public tavelo::cloud::testing::TwoUsersTest {};

TEST_P(RefusalRepliesTest, AnswerEachMistakeWithItsExactReply) {
    const std::string aliceArtwork =
        ordered_json{{"fields", {{"uid", alice.uid}, {"publish", false}}}}.dump();
    ASSERT_EQ(cloud.call("PUT", "/v1/documents/artworks/a1", aliceArtwork, alice.idToken).status,
              200);
    ASSERT_EQ(cloud.call("PUT", "/v1/storage/objects/bob/x.png", "bytes", bob.idToken).status, 200);
    const std::string withNul =
        ordered_json{{"fields", {{"uid", alice.uid}, {"title", std::string("a\0b", 3)}}}}.dump();
    const std::string bobArtwork = ordered_json{{"fields", {{"uid", bob.uid}}}}.dump();
    const std::string longName = ordered_json{{"displayName", std::string(257, 'n')}}.dump();
    const std::string anonymous;
    const std::string& token = alice.idToken;
    struct Case {
        const char* method;
        std::string target;
        std::string body;
        std::string token;
        int status;
        std::string reply;
    };
    const std::vector<Case> cases = {
        {"GET", "/v1/nowhere", "", anonymous, 404,
         R"({"error":{"code":"not-found","message":"no such route"}})"},
        {"GET", "/v1/auth/account", "", anonymous, 401,
         R"({"error":{"code":"unauthenticated","message":"a Bearer ID token is required"}})"},
        {"GET", "/v1/auth/account", "", "not-a-token", 401,
         R"({"error":{"code":"unauthenticated","message":"the ID token is invalid","reason":"token-invalid"}})"},
        {"POST", "/v1/auth/signUp", R"({"email":"carol@example.com","password":"short"})",
         anonymous, 400,
         R"({"error":{"code":"weak-password","message":"the password needs at least 8 characters","number":102}})"},
        {"POST", "/v1/auth/signIn", R"({"email":"nobody@example.com","password":"password-1"})",
         anonymous, 404,
         R"({"error":{"code":"user-not-found","message":"no such user","number":14}})"},
        {"POST", "/v1/auth/linkEmail", R"({"email":"carol@example.com","password":"password-2"})",
         token, 409,
         R"({"error":{"code":"failed-precondition","message":"the account already has an e-mail address"}})"},
        {"PATCH", "/v1/auth/account", longName, token, 400,
         R"({"error":{"code":"invalid-argument","message":"\"displayName\" is longer than 256 bytes"}})"},
        {"GET", "/v1/documents/secrets/x", "", token, 403,
         R"({"error":{"code":"permission-denied","message":"no access to the collection \"secrets\""}})"},
        {"GET", "/v1/documents/artworks/none", "", token, 404,
         R"({"error":{"code":"not-found","message":"no such document"}})"},
        {"DELETE", "/v1/documents/artworks/none", "", token, 404,
         R"({"error":{"code":"not-found","message":"no such document"}})"},
        {"GET", "/v1/documents/users/" + bob.uid, "", token, 403,
         R"({"error":{"code":"permission-denied","message":"a user document is readable by its user only"}})"},
        {"PUT", "/v1/documents/artworks/a2", bobArtwork, token, 403,
         R"({"error":{"code":"permission-denied","message":"\"uid\" must be your uid"}})"},
        {"PATCH", "/v1/documents/artworks/a1", R"({"fields":{"publish":true}})", token, 403,
         R"({"error":{"code":"permission-denied","message":"changing \"publish\" needs the admin role"}})"},
        {"PUT", "/v1/documents/artworks/a3", R"({"fields":{"9lives":1}})", token, 400,
         R"({"error":{"code":"invalid-argument","message":"field names must match [A-Za-z_][A-Za-z0-9_]{0,63}"}})"},
        {"POST", "/v1/documents/users", R"({"fields":{}})", token, 403,
         R"({"error":{"code":"permission-denied","message":"documents of \"users\" need a chosen id"}})"},
        {"POST", "/v1/query", R"({"collection":"artworks","where":{}})", token, 400,
         R"({"error":{"code":"invalid-argument","message":"\"where\" must be an array"}})"},
        {"POST", "/v1/query", R"({"collection":"artworks","where":[{"field":"colour","value":1}]})",
         token, 400,
         R"({"error":{"code":"invalid-argument","message":"\"artworks\" has no field \"colour\""}})"},
        {"POST", "/v1/query",
         R"({"collection":"artworks","where":[{"field":"publish","value":true}],"startAfter":{"id":"gone"}})",
         token, 404, R"({"error":{"code":"not-found","message":"no cursor document gone"}})"},
        {"POST", "/v1/likes/counts", R"({"artworkIds":[]})", token, 400,
         R"({"error":{"code":"invalid-argument","message":"\"artworkIds\" must be an array of 1 to 100 ids"}})"},
        {"POST", "/v1/users/names", R"({"uids":[1]})", token, 400,
         R"({"error":{"code":"invalid-argument","message":"every id of \"uids\" must be a string"}})"},
        {"POST", "/v1/auth/signIn", R"({"email":)", anonymous, 400,
         R"({"error":{"code":"invalid-json","message":"the body is not valid JSON"}})"},
        {"POST", "/v1/auth/signIn", "[]", anonymous, 400,
         R"({"error":{"code":"invalid-argument","message":"the body must be a JSON object"}})"},
        {"POST", "/v1/auth/signUp", R"({"email":"carol@example.com","password":7})", anonymous, 400,
         R"({"error":{"code":"invalid-argument","message":"\"password\" must be a string"}})"},
        {"POST", "/v1/auth/token", R"({"refreshToken":null})", anonymous, 400,
         R"({"error":{"code":"invalid-argument","message":"\"refreshToken\" is required"}})"},
        {"PUT", "/v1/documents/artworks/a3", R"({"fields":[]})", token, 400,
         R"({"error":{"code":"invalid-argument","message":"\"fields\" must be an object"}})"},
        {"POST", "/v1/query", R"({"collection":"artworks","orderBy":{"field":1}})", token, 400,
         R"({"error":{"code":"invalid-argument","message":"\"field\" must be a string"}})"},
        {"GET", "/v1/documents/artworks/a%zz", "", token, 400,
         R"({"error":{"code":"invalid-argument","message":"malformed percent-encoding in the path"}})"},
        {"GET", "/v1/documents/artworks/a1?view=%zz", "", token, 400,
         R"({"error":{"code":"invalid-argument","message":"malformed percent-encoding in the query"}})"},
        {"GET", "/v1/storage/objects/none.png", "", token, 404,
         R"({"error":{"code":"not-found","message":"no such object"}})"},
        {"DELETE", "/v1/storage/objects/none.png", "", token, 404,
         R"({"error":{"code":"not-found","message":"no such object"}})"},
        {"GET", "/v1/storage/objects/bob/x.png", "", token, 403,
         R"({"error":{"code":"permission-denied","message":"the object belongs to another user"}})"},
        {"DELETE", "/v1/storage/objects/bob/x.png", "", token, 403,
         R"({"error":{"code":"permission-denied","message":"the object belongs to another user"}})"},
        {"PUT", "/v1/storage/objects/bob/x.png", "mine", token, 403,
         R"({"error":{"code":"permission-denied","message":"the object belongs to another user"}})"},
        {"PUT", "/v1/storage/objects/a/%2E%2E/b.png", "bytes", token, 400,
         R"({"error":{"code":"invalid-argument","message":"the object path has an empty, \".\" or \"..\" segment"}})"},
        {"GET", "/v1/storage/objects/a.png", "", anonymous, 401,
         R"({"error":{"code":"unauthenticated","message":"a Bearer ID token is required"}})"},
        {"GET", "/v1/documents/artworks/" + std::string(129, 'i'), "", token, 400,
         R"({"error":{"code":"invalid-argument","message":"document id must be 1 to 128 printable ASCII characters without '/'"}})"},
        {"PUT", "/v1/documents/artworks/a3", withNul, token, 400,
         R"({"error":{"code":"invalid-argument","message":"a string contains U+0000"}})"},
        {"POST", "/v1/query",
         R"({"collection":"artworks","where":[{"field":"publish","value":true}],"startAfter":{"id":"a/b"}})",
         token, 400,
         R"({"error":{"code":"invalid-argument","message":"document id must be 1 to 128 printable ASCII characters without '/'"}})"},
        {"POST", "/v1/users/names", R"({"uids":["a/b"]})", token, 400,
         R"({"error":{"code":"invalid-argument","message":"document id must be 1 to 128 printable ASCII characters without '/'"}})"},
        {"POST", "/v1/likes/counts", R"({"artworkIds":["a\u0000"]})", token, 400,
         R"({"error":{"code":"invalid-argument","message":"a string contains U+0000"}})"},
        {"POST", "/v1/analytics/events", R"({"name":"1st"})", token, 400,
         R"({"error":{"code":"invalid-argument","message":"\"name\" must be 1 to 64 letters, digits or '_', starting with a letter"}})"},
    };
    for (const Case& c : cases) {
        const auto reply = cloud.call(c.method, c.target, c.body, c.token);
        EXPECT_EQ(reply.status, c.status) << c.method << " " << c.target;
        EXPECT_EQ(reply.body, c.reply) << c.method << " " << c.target;
        const std::map<std::string, std::string> headers = {
            {"content-length", std::to_string(c.reply.size())},
            {"content-type", "application/json"}};
        EXPECT_EQ(reply.headers, headers) << c.method << " " << c.target;
    }
}

} // namespace

MUREVA_BACKEND_SUITE(RefusalRepliesTest);
