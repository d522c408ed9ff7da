/*
 * Turns a request's Bearer token into a Principal or a 401 reply. A token found in the table of
 * verified ones skips the signature check; otherwise TokenSigner checks it, and a valid result is
 * stored for later requests.
 */
#include "auth/Authenticator.h"

#include "mureva/common/Json.h"

namespace tavelo::cloud {

using mureva::common::ErrorReply;
using mureva::common::Outcome;

Authenticator::Authenticator(const TokenSigner& signer, std::function<long long()> clock)
    : signer_(signer)
    , clock_(std::move(clock)) {}

Outcome<Principal> Authenticator::authenticate(const mureva::common::Request& request) const {
    auto header = request.header("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    if (!header || !header->starts_with(scheme) || header->size() == scheme.size())
        return ErrorReply{401, "unauthenticated", "a Bearer ID token is required"};
    const std::string token(header->substr(scheme.size()));
    const long long now = clock_();
    IdClaims claims;
    TokenCheck check = TokenCheck::Invalid;
    // Read before verify(), which may itself load newer keys. A result is then filed under the
    // older generation at worst, so the next lookup misses and the token is verified again.
    const std::uint64_t keyGeneration = signer_.keyGeneration();
    if (auto known = verified_.find(token, keyGeneration)) {
        claims = *known;
        check = now < claims.expiresAt ? TokenCheck::Valid : TokenCheck::Expired;
    } else {
        check = signer_.verify(token, now, claims);
        // Expired and invalid tokens are not stored, so they take no room from valid ones.
        if (check == TokenCheck::Valid)
            verified_.remember(token, claims, keyGeneration, now);
    }
    switch (check) {
    case TokenCheck::Valid:
        return Principal{claims.uid, claims.provider, claims.authTime};
    case TokenCheck::Expired:
        return ErrorReply{
            401, "unauthenticated", "the ID token has expired", {{"reason", "token-expired"}}};
    case TokenCheck::Invalid:
        break;
    }
    return ErrorReply{
        401, "unauthenticated", "the ID token is invalid", {{"reason", "token-invalid"}}};
}

} // namespace tavelo::cloud
