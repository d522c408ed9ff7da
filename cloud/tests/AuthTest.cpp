/*
 * Exercises the account and token routes over HTTP against a CloudProcess started for each test
 * with the suite's backend parameter. Tests sign up users or guests, send requests with the tokens
 * they get back, and check the status together with the error number or code. Where a case depends
 * on a token's age or signature, the test signs one itself with TokenSigner. Each test has its own
 * server object, so accounts and failure counts are set up within the test that needs them.
 */
#include "BackendTest.h"
#include "CloudProcess.h"
#include "auth/TokenSigner.h"
#include "mureva/common/Base64.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sodium.h>

using namespace tavelo::cloud;
using nlohmann::ordered_json;
using tavelo::cloud::testing::CloudProcess;

namespace {

long long nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string credentials(const std::string& email, const std::string& password) {
    return ordered_json{{"email", email}, {"password", password}}.dump();
}

class AuthTest : public ::testing::TestWithParam<std::string> {
protected:
    // A skip in SetUp keeps the test body from running, so no test makes calls to a server whose
    // backend is missing.
    void SetUp() override {
        if (cloud.unavailable())
            GTEST_SKIP() << tavelo::documents::testing::postgresSkipMessage();
    }

    CloudProcess cloud{GetParam()};
    // Tokens signed with the server's own key, for times a test cannot wait for.
    std::string serverSigned(const std::string& uid, long long issued, long long authTime) {
        // Opens the key file inside the running server's data folder, so the signature is genuine
        // and just the claims differ from a normal token.
        TokenSigner signer(cloud.dataDir() / "keys" / "id-token.ed25519");
        // The expiry follows the issue time by an hour, while the sign-in time is passed
        // separately. That lets a test make a token that is still valid but comes from an old
        // sign-in.
        return signer.sign({uid, "password", issued, issued + 3600, authTime});
    }
};

} // namespace

MUREVA_BACKEND_SUITE(AuthTest);

TEST_P(AuthTest, RefusesBadCredentialsWithTheirNumbers) {
    // The rows for a duplicate address, an empty password and a wrong password all need this
    // account to exist.
    cloud.signUp("taken@example.com", "right-password");
    struct Case {
        const char* route;
        std::string body;
        int status;
        int number;
    };
    const Case cases[] = {
        {"signUp", credentials("", "password-1"), 400, 37},
        {"signUp", credentials("no-at-sign", "password-1"), 400, 11},
        {"signUp", credentials("a@b", "password-1"), 400, 11},
        {"signUp", credentials("new@example.com", ""), 400, 38},
        {"signUp", credentials("new@example.com", "short"), 400, 102},
        {"signUp", credentials("Taken@Example.com", "password-1"), 409, 101},
        {"signIn", credentials("", "x"), 400, 37},
        {"signIn", credentials("taken@example.com", ""), 400, 38},
        {"signIn", credentials("taken@example.com", "wrong-password"), 400, 12},
        {"signIn", credentials("nobody@example.com", "password-1"), 404, 14},
    };
    for (const auto& c : cases) {
        auto reply = cloud.call("POST", std::string("/v1/auth/") + c.route, c.body);
        EXPECT_EQ(reply.status, c.status) << c.route << " " << c.body;
        EXPECT_EQ(reply.errorNumber(), c.number) << c.route << " " << c.body;
        EXPECT_FALSE(reply.json["error"].value("message", "").empty());
    }
    // Valid JSON with a number where text belongs must be refused as a bad argument, and text that
    // is not JSON gets a code of its own.
    auto typed = cloud.call("POST", "/v1/auth/signIn", R"({"email":5,"password":"x"})");
    EXPECT_EQ(typed.status, 400);
    EXPECT_EQ(typed.errorCode(), "invalid-argument");
    EXPECT_EQ(cloud.call("POST", "/v1/auth/signIn", "{not json").errorCode(), "invalid-json");
}

TEST_P(AuthTest, SignsInWithTokensTheJwksVerifies) {
    auto created =
        cloud.call("POST", "/v1/auth/signUp",
                   R"({"email":"ann@example.com","password":"password-1","displayName":"Ann"})");
    ASSERT_EQ(created.status, 201);
    EXPECT_EQ(created.json["displayName"], "Ann");
    auto signedIn =
        cloud.call("POST", "/v1/auth/signIn", credentials("ANN@example.com", "password-1"));
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    EXPECT_EQ(signedIn.json["uid"], created.json["uid"]);
    EXPECT_EQ(signedIn.json["expiresIn"], 3600);

    std::string token = signedIn.json["idToken"];
    auto jwks = cloud.call("GET", "/v1/auth/jwks").json["keys"][0];
    EXPECT_EQ(jwks["kty"], "OKP");
    EXPECT_EQ(jwks["crv"], "Ed25519");
    auto key = mureva::common::base64UrlDecode(jwks["x"].get<std::string>());
    // The signature covers the header and payload with the dot between them: for h.p.s the signed
    // text is h.p, which is the first lastDot characters.
    std::size_t lastDot = token.rfind('.');
    auto signature = mureva::common::base64UrlDecode(token.substr(lastDot + 1));
    // Both values are dereferenced below, so a failed decode has to stop the test here.
    ASSERT_TRUE(key && signature);
    // Zero means the signature is valid. Checking with the published key alone shows that an
    // outside service can verify tokens without the server's key file.
    EXPECT_EQ(crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                          reinterpret_cast<const unsigned char*>(token.data()),
                                          lastDot,
                                          reinterpret_cast<const unsigned char*>(key->data())),
              0);

    // The PATCH reply could merely echo the request, so a separate GET confirms that the name was
    // stored.
    auto profile = cloud.call("PATCH", "/v1/auth/account", R"({"displayName":"Annie"})", token);
    EXPECT_EQ(profile.json["displayName"], "Annie");
    EXPECT_EQ(cloud.call("GET", "/v1/auth/account", "", token).json["displayName"], "Annie");
}

TEST_P(AuthTest, RefreshTokensWorkUntilSignOut) {
    auto guest = cloud.guest();
    auto account = cloud.call("GET", "/v1/auth/account", "", guest.idToken);
    EXPECT_EQ(account.json["provider"], "anonymous");
    EXPECT_EQ(account.json["email"], "");

    // The same refresh token is sent for the renewal, the sign-out and the attempt after it, so
    // its refusal at the end comes from the sign-out.
    std::string body = ordered_json{{"refreshToken", guest.refreshToken}}.dump();
    auto renewed = cloud.call("POST", "/v1/auth/token", body);
    ASSERT_EQ(renewed.status, 200);
    EXPECT_EQ(renewed.json["uid"], guest.uid);
    EXPECT_EQ(cloud.call("GET", "/v1/auth/account", "", renewed.json["idToken"]).status, 200);

    EXPECT_EQ(cloud.call("POST", "/v1/auth/signOut", body).status, 204);
    auto revoked = cloud.call("POST", "/v1/auth/token", body);
    EXPECT_EQ(revoked.status, 401);
    EXPECT_EQ(revoked.errorNumber(), 104);
    // A made-up token gets the same number as a revoked one, so the reply does not reveal whether
    // a token ever existed.
    EXPECT_EQ(cloud.call("POST", "/v1/auth/token", R"({"refreshToken":"made-up"})").errorNumber(),
              104);
    // The refresh token is stored hashed: its text is nowhere in the data folder.
    std::string everything;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(cloud.dataDir()))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            everything.append(std::istreambuf_iterator<char>(in), {});
        }
    EXPECT_EQ(everything.find(guest.refreshToken), std::string::npos);
}

TEST_P(AuthTest, AGuestLinkedToAnEMailAddressKeepsItsUidAndDocuments) {
    cloud.signUp("taken@example.com");
    auto guest = cloud.guest();
    const std::string own = "/v1/documents/users/" + guest.uid;
    // Written while still a guest, and read back at the end through a password sign-in to show
    // that the document stayed with the uid.
    ASSERT_EQ(cloud.call("PUT", own, R"({"fields":{"username":"g"}})", guest.idToken).status, 200);
    auto link = [&](const std::string& body, const std::string& token) {
        return cloud.call("POST", "/v1/auth/linkEmail", body, token);
    };
    struct Refusal {
        std::string body;
        int status;
        int number;
    };
    // The short-password row uses the address that is linked successfully later, so a refused
    // attempt must not reserve it.
    const Refusal refusals[] = {
        {credentials("", "password-1"), 400, 37},
        {credentials("not-an-address", "password-1"), 400, 11},
        {credentials("kept@example.com", "short"), 400, 102},
        {credentials("TAKEN@example.com", "password-1"), 409, 101},
    };
    for (const auto& r : refusals) {
        auto refused = link(r.body, guest.idToken);
        EXPECT_EQ(refused.status, r.status) << r.body;
        EXPECT_EQ(refused.errorNumber(), r.number) << r.body;
    }
    // An empty token stands for a caller who is not signed in, and linking needs an existing guest
    // session.
    EXPECT_EQ(link(credentials("kept@example.com", "password-1"), "").status, 401);
    // Refused links leave the guest as it was, still signed in.
    auto still = cloud.call("GET", "/v1/auth/account", "", guest.idToken);
    EXPECT_EQ(still.json["provider"], "anonymous");
    std::string guestRefresh = ordered_json{{"refreshToken", guest.refreshToken}}.dump();
    // The refresh token must survive the refusals too: a link that failed halfway could have ended
    // the guest's session already.
    EXPECT_EQ(cloud.call("POST", "/v1/auth/token", guestRefresh).status, 200);

    auto linked = link(R"({"email":"Kept@example.com","password":"password-1","displayName":"K"})",
                       guest.idToken);
    ASSERT_EQ(linked.status, 200) << linked.body;
    EXPECT_EQ(linked.json["uid"], guest.uid);
    EXPECT_EQ(linked.json["provider"], "password");
    // The address comes back as it was typed, although the sign-in below finds the account with a
    // lower-case k.
    EXPECT_EQ(linked.json["email"], "Kept@example.com");
    EXPECT_EQ(linked.json["displayName"], "K");
    // The guest's refresh token is replaced by the new session's.
    EXPECT_EQ(cloud.call("POST", "/v1/auth/token", guestRefresh).errorNumber(), 104);
    std::string renewed = ordered_json{{"refreshToken", linked.json["refreshToken"]}}.dump();
    EXPECT_EQ(cloud.call("POST", "/v1/auth/token", renewed).json["uid"], guest.uid);

    auto signedIn =
        cloud.call("POST", "/v1/auth/signIn", credentials("kept@example.com", "password-1"));
    ASSERT_EQ(signedIn.status, 200);
    EXPECT_EQ(signedIn.json["uid"], guest.uid);
    // Uses the token of the new password sign-in, not the guest's, so access rests on the
    // unchanged uid.
    auto document = cloud.call("GET", own, "", signedIn.json["idToken"]);
    EXPECT_EQ(document.status, 200);
    EXPECT_EQ(document.json["fields"]["username"], "g");
    // Only a guest is linked: the address cannot be changed this way.
    auto again = link(credentials("other@example.com", "password-1"), linked.json["idToken"]);
    // Another 409, but with a different meaning from the taken address above, hence the check on
    // the code.
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.errorCode(), "failed-precondition");
    // Number 14 means no such account, so the refused link left nothing behind under the new
    // address.
    EXPECT_EQ(cloud.call("POST", "/v1/auth/signIn", credentials("other@example.com", "password-1"))
                  .errorNumber(),
              14);
}

TEST_P(AuthTest, DeletionNeedsARecentSignIn) {
    auto session = cloud.signUp("del@example.com");
    // Issued a minute ago, this token has 59 minutes left, but its sign-in was an hour ago. The
    // refusal must therefore be 403 for the old sign-in and not 401 for an expired token.
    std::string stale = serverSigned(session.uid, nowSeconds() - 60, nowSeconds() - 3600);
    auto refused = cloud.call("DELETE", "/v1/auth/account", "", stale);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.errorNumber(), 9);

    EXPECT_EQ(cloud.call("DELETE", "/v1/auth/account", "", session.idToken).status, 204);
    // The ID token has not expired, yet the account behind it is gone, so repeating the deletion
    // reports 14. The sign-in and the refresh token below must be dead as well.
    EXPECT_EQ(cloud.call("DELETE", "/v1/auth/account", "", session.idToken).errorNumber(), 14);
    EXPECT_EQ(cloud.call("POST", "/v1/auth/signIn", credentials("del@example.com", "password-1"))
                  .errorNumber(),
              14);
    EXPECT_EQ(cloud
                  .call("POST", "/v1/auth/token",
                        ordered_json{{"refreshToken", session.refreshToken}}.dump())
                  .errorNumber(),
              104);
}

TEST_P(AuthTest, RepeatedFailuresLockTheAccountOut) {
    cloud.signUp("target@example.com", "the-password");
    // All five guesses still get the ordinary wrong-password answer; the lock shows from the sixth
    // attempt on.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cloud.call("POST", "/v1/auth/signIn", credentials("target@example.com", "guess"))
                      .errorNumber(),
                  12);
    // Sends the right password on purpose: if only wrong ones were refused, guessing could simply
    // go on during the lock.
    auto locked =
        cloud.call("POST", "/v1/auth/signIn", credentials("target@example.com", "the-password"));
    EXPECT_EQ(locked.status, 429);
    EXPECT_EQ(locked.errorNumber(), 103);
    EXPECT_FALSE(locked.headers["retry-after"].empty());
    // Other accounts are not locked out by it.
    cloud.signUp("other@example.com", "password-2");
    EXPECT_EQ(cloud.call("POST", "/v1/auth/signIn", credentials("other@example.com", "password-2"))
                  .status,
              200);
}

TEST_P(AuthTest, RefusesMissingExpiredAndForgedTokens) {
    auto session = cloud.signUp("tok@example.com");
    // No key exists at this path, so the signer makes a new one there. It lies outside the keys
    // folder, away from the server's own key.
    std::filesystem::path otherKey = cloud.dataDir() / "other.key";
    // The uid is real and the times are current, so nothing but the signature can cause the
    // refusal.
    std::string forged = TokenSigner(otherKey).sign(
        {session.uid, "password", nowSeconds(), nowSeconds() + 3600, nowSeconds()});
    std::string tampered = session.idToken;
    // Flips the lowest bit of the third payload character. The token keeps its length and its
    // three parts, but the signature no longer matches the text.
    tampered[tampered.find('.') + 3] ^= 1;
    // The expired token was issued 7200 seconds ago and ran for 3600, so it ended an hour ago. Two
    // bare dots split into three empty parts, which passes a check that merely counts them.
    const std::pair<std::string, std::string> cases[] = {
        {"no header", ""},
        {"expired", serverSigned(session.uid, nowSeconds() - 7200, nowSeconds() - 7200)},
        {"signed by another key", forged},
        {"payload changed", tampered},
        {"not a token", "abc"},
        {"empty parts", ".."},
    };
    for (const auto& [name, token] : cases) {
        auto reply = cloud.call("GET", "/v1/documents/users/" + session.uid, "", token);
        EXPECT_EQ(reply.status, 401) << name;
        EXPECT_EQ(reply.errorCode(), "unauthenticated") << name;
    }
    // The token itself is valid and only the scheme is wrong, so the server must not accept
    // whatever follows the first word of the header.
    auto basic =
        cloud.call("GET", "/v1/auth/account", "", "", "Authorization: Basic " + session.idToken);
    EXPECT_EQ(basic.status, 401);
}

TEST_P(AuthTest, ComparesEMailAddressesWithoutCase) {
    auto victim = cloud.signUp("Victim1@X.co", "the-password");
    // Neither spelling is all lower case, so the clash is found only if both sides are folded
    // before they are compared.
    auto again = cloud.call("POST", "/v1/auth/signUp", credentials("victim1@x.CO", "password-9"));
    EXPECT_EQ(again.errorNumber(), 101);
    auto account = cloud.call("GET", "/v1/auth/account", "", victim.idToken);
    EXPECT_EQ(account.json["email"], "Victim1@X.co"); // kept as typed, for display

    // Each spelling is the same account for the throttle too: five guesses in all.
    const char* spellings[] = {"victim1@x.co", "VICTIM1@X.CO", "Victim1@x.Co", "vIcTiM1@X.cO",
                               "victim1@X.CO"};
    // With a counter per spelling, each of these would be a first failure and the account would
    // stay open. Counted together they reach the five that lock it.
    for (const char* email : spellings)
        EXPECT_EQ(cloud.call("POST", "/v1/auth/signIn", credentials(email, "guess")).errorNumber(),
                  12)
            << email;
    // The right password is refused under the original spelling and under others, so changing the
    // case does not get round the lock.
    for (const char* email : {"Victim1@X.co", "VICTIM1@X.CO", "victim1@x.co"}) {
        auto locked = cloud.call("POST", "/v1/auth/signIn", credentials(email, "the-password"));
        EXPECT_EQ(locked.status, 429) << email;
        EXPECT_EQ(locked.errorNumber(), 103) << email;
    }
}

TEST_P(AuthTest, ReadsTokensInTheirOneCanonicalForm) {
    auto session = cloud.signUp("strict@example.com");
    const std::string& token = session.idToken;
    // The token with the padding that makes part `index` (0 header, 1 payload,
    // 2 signature) a multiple of four characters, as standard base64 writes it.
    auto padded = [&](int index) {
        std::vector<std::string> parts;
        // Splits at the dots. After the last one find returns npos, substr then takes the rest,
        // and the condition ends the loop before the wrapped start is used.
        for (std::size_t start = 0, dot = 0; dot != std::string::npos; start = dot + 1) {
            dot = token.find('.', start);
            parts.push_back(token.substr(start, dot - start));
        }
        // The outer remainder handles a part that needs no padding: a size of 86 gets two signs,
        // while 88 gets none instead of four.
        parts[std::size_t(index)].append((4 - parts[std::size_t(index)].size() % 4) % 4, '=');
        return parts[0] + "." + parts[1] + "." + parts[2];
    };
    // A lenient decoder could read several of these as the original token, giving one token many
    // spellings. The added A makes an 87-character signature, enough for 65 bytes where Ed25519
    // has 64.
    const std::pair<std::string, std::string> cases[] = {
        {"signature padded", padded(2)},
        {"signature padded twice over", token + "===="},
        {"signature with a trailing byte", token + "A"},
        {"header padded", padded(0)},
        {"payload padded", padded(1)},
        {"a fourth part", token + ".x"},
    };
    // A 64-byte signature takes 86 characters and always needs padding, so this case can never be
    // skipped below.
    ASSERT_NE(padded(2), token);
    // The unchanged token must work first, or the refusals that follow would prove nothing about
    // the changes.
    ASSERT_EQ(cloud.call("GET", "/v1/auth/account", "", token).status, 200);
    for (const auto& [name, changed] : cases) {
        // The header's and payload's lengths depend on their content. When one is already a
        // multiple of four, padding changes nothing and the token would rightly be accepted.
        if (changed == token)
            continue; // a part whose length needs no padding

        auto reply = cloud.call("GET", "/v1/auth/account", "", changed);
        EXPECT_EQ(reply.status, 401) << name;
        EXPECT_EQ(reply.errorCode(), "unauthenticated") << name;
    }
}
