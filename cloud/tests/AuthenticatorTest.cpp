// Remembering verified ID tokens must not change what is accepted: expiry
// still counts on every request, and a token that differs in any byte from
// a remembered one is checked in full.

#include "auth/Authenticator.h"

#include "util/Crypto.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tavelo::cloud {
namespace {

using mureva::common::Request;

// Time is a plain number here: the authenticator reads its clock through a lambda that returns
// now_, so a test moves time forward by assigning that member and needs no sleep.
class AuthenticatorTest : public ::testing::Test {
protected:
    // The random suffix gives each fixture its own key folder, so tests running side by side do
    // not share a signing key. The lambda captures this and reads now_ at call time, so later
    // assignments are seen.
    AuthenticatorTest()
        : keyDir_(std::filesystem::temp_directory_path() / ("authenticator-" + randomToken(9)))
        , signer_(keyDir_ / "id-token.ed25519")
        , authenticator_(signer_, [this] { return now_; }) {}
    ~AuthenticatorTest() override { std::filesystem::remove_all(keyDir_); }

    // The reason of the 401, or "accepted".
    std::string check(const std::string& token) {
        Request request;
        request.headers.emplace_back("Authorization", "Bearer " + token);
        const auto principal = authenticator_.authenticate(request);
        if (!principal)
            return principal.refusal().details.value("reason", principal.refusal().code);
        return principal->uid == "ann" ? "accepted" : "another uid";
    }

    std::string token(long long expiresAt, const std::string& uid = "ann") {
        // Uid and expiry are the inputs that vary; the other claims stay fixed, so two tokens with
        // the same expiry differ only in whose they are.
        return signer_.sign({uid, "password", 0, expiresAt, 0});
    }

    std::filesystem::path keyDir_;
    TokenSigner signer_;
    long long now_ = 1000;
    Authenticator authenticator_;
};

TEST_F(AuthenticatorTest, ARememberedTokenStillExpires) {
    const std::string ann = token(2000);
    EXPECT_EQ(check(ann), "accepted");
    EXPECT_EQ(check(ann), "accepted");
    // The clock lands exactly on the expiry, so the test also pins the edge: a token for 2000 is
    // already expired at 2000, even though it was accepted twice at 1000.
    now_ = 2000;
    EXPECT_EQ(check(ann), "token-expired");
}

TEST_F(AuthenticatorTest, VariantsOfARememberedTokenAreCheckedInFull) {
    const std::string ann = token(5000);
    ASSERT_EQ(check(ann), "accepted");
    const std::string other = token(5000, "bob");
    const auto signatureOf = [](const std::string& t) { return t.substr(t.rfind('.')); };
    std::string flipped = ann;
    // Picks 'B' when the character is already 'A' and 'A' otherwise, so the copy differs from the
    // original whatever the signature holds.
    flipped[flipped.size() - 2] = flipped[flipped.size() - 2] == 'A' ? 'B' : 'A';
    const std::vector<std::pair<const char*, std::string>> variants = {
        {"a changed signature byte", flipped},
        {"a byte after the signature", ann + "A"},
        {"another token's claims under its signature",
         other.substr(0, other.rfind('.')) + signatureOf(ann)},
    };
    for (const auto& [what, variant] : variants)
        EXPECT_EQ(check(variant), "token-invalid") << what;
    // The refused variants must not have pushed out or spoiled what is known about the genuine
    // token.
    EXPECT_EQ(check(ann), "accepted");
}

} // namespace
} // namespace tavelo::cloud
