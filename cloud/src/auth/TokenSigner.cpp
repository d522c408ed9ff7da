/*
 * Builds and checks compact JWTs of the form header.payload.signature. sign() uses the current key
 * and names it in the header; verify() finds the key by that name, checks the signature over the
 * received text, and only then reads the claims. Both hold the KeySet through a shared pointer
 * while they use a key from it, since a reload may replace the cached set at any time.
 */
#include "auth/TokenSigner.h"

#include "mureva/common/Base64.h"

#include <sodium.h>

namespace tavelo::cloud {

using mureva::common::base64UrlDecode;
using mureva::common::base64UrlEncode;
using nlohmann::ordered_json;

namespace {

// A token part in the one form sign() writes: base64url without padding or
// any other byte, so no second spelling of a token is accepted.
std::optional<std::string> strictBase64Url(std::string_view part) {
    auto bytes = base64UrlDecode(part);
    // Decoding and encoding again must give back the same text, which rules out padding and stray
    // trailing bits.
    if (!bytes || base64UrlEncode(*bytes) != part)
        return std::nullopt;
    return bytes;
}

// The verifying key the token's header names. A name not among the keys
// read may be a key another instance has just rotated in: the file is looked
// at once more before the token is refused.
const SigningKey* verifyingKey(const SigningKeys& keys, std::shared_ptr<const KeySet>& set,
                               const std::string& header) {
    // Parsing without exceptions turns bad JSON into a value that is not an object. The header is
    // not yet verified here, so it serves only to choose a key.
    ordered_json head = ordered_json::parse(header, nullptr, false);
    if (!head.is_object() || !head["kid"].is_string())
        return nullptr;
    const std::string keyId = head["kid"].get<std::string>();
    if (const SigningKey* key = set->find(keyId))
        return key;
    // Replaces the caller's set as well, because the returned pointer refers into it and must not
    // outlive it.
    set = keys.keys(true);
    return set->find(keyId);
}

} // namespace

TokenSigner::TokenSigner(const std::filesystem::path& keyFile)
    : keys_(keyFile) {}

std::string TokenSigner::sign(const IdClaims& claims) const {
    const auto set = keys_.keys();
    const SigningKey& key = set->current();
    ordered_json header = {{"alg", "EdDSA"}, {"typ", "JWT"}, {"kid", key.keyId}};
    ordered_json payload = {
        {"iss", issuer},          {"sub", claims.uid},       {"provider", claims.provider},
        {"iat", claims.issuedAt}, {"exp", claims.expiresAt}, {"auth_time", claims.authTime}};
    // The signature covers this encoded text, not the JSON, so verify() never has to reproduce the
    // same JSON.
    std::string signingInput =
        base64UrlEncode(header.dump()) + "." + base64UrlEncode(payload.dump());
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(
        signature, nullptr, reinterpret_cast<const unsigned char*>(signingInput.data()),
        signingInput.size(), reinterpret_cast<const unsigned char*>(key.secret.data()));
    return signingInput + "." +
           base64UrlEncode(std::string_view(reinterpret_cast<char*>(signature), sizeof signature));
}

TokenCheck TokenSigner::verify(const std::string& token, long long now, IdClaims& claims) const {
    std::size_t first = token.find('.');
    // Exactly two dots are required: in "aa.bb.cc" they are at 2 and 5, and a missing or third one
    // makes the token invalid.
    std::size_t second = first == std::string::npos ? first : token.find('.', first + 1);
    if (second == std::string::npos || token.find('.', second + 1) != std::string::npos)
        return TokenCheck::Invalid;
    auto header = strictBase64Url(std::string_view(token).substr(0, first));
    auto payload = strictBase64Url(std::string_view(token).substr(first + 1, second - first - 1));
    auto signature = strictBase64Url(std::string_view(token).substr(second + 1));
    if (!header || !payload || !signature || signature->size() != crypto_sign_BYTES)
        return TokenCheck::Invalid;
    auto set = keys_.keys();
    const SigningKey* key = verifyingKey(keys_, set, *header);
    // `second` is the length of everything before the second dot, which is the text sign() signed.
    if (!key || crypto_sign_verify_detached(
                    reinterpret_cast<const unsigned char*>(signature->data()),
                    reinterpret_cast<const unsigned char*>(token.data()), second,
                    reinterpret_cast<const unsigned char*>(key->publicKey.data())) != 0)
        return TokenCheck::Invalid;
    // The signature is ours, so the texts are ours too; parse defensively all the same.
    ordered_json head = ordered_json::parse(*header, nullptr, false);
    ordered_json body = ordered_json::parse(*payload, nullptr, false);
    // Indexing a missing member yields null, which fails the type checks, so a token without a
    // subject, expiry or sign-in time is invalid.
    if (!head.is_object() || head.value("alg", "") != "EdDSA" || !body.is_object() ||
        body.value("iss", "") != issuer || !body["sub"].is_string() ||
        !body["exp"].is_number_integer() || !body["auth_time"].is_number_integer())
        return TokenCheck::Invalid;
    // The claims are written only once every check but expiry has passed, so they are filled for
    // Expired too and untouched for Invalid.
    claims.uid = body["sub"].get<std::string>();
    claims.provider = body.value("provider", "");
    claims.issuedAt = body.value("iat", 0LL);
    claims.expiresAt = body["exp"].get<long long>();
    claims.authTime = body["auth_time"].get<long long>();
    // The expiry second itself is already too late: with expiresAt 4600, a token is valid at 4599
    // and expired at 4600.
    return now < claims.expiresAt ? TokenCheck::Valid : TokenCheck::Expired;
}

// Publishes the previous key beside the current one while the file holds both, so others can still
// check tokens signed before a rotation. Each "kid" equals the one sign() puts in the header, and
// "x" holds the public half alone.
ordered_json TokenSigner::jwks() const {
    ordered_json keys = ordered_json::array();
    for (const SigningKey& key : keys_.keys()->keys)
        keys.push_back({{"kty", "OKP"},
                        {"crv", "Ed25519"},
                        {"alg", "EdDSA"},
                        {"use", "sig"},
                        {"kid", key.keyId},
                        {"x", base64UrlEncode(key.publicKey)}});
    return {{"keys", keys}};
}

} // namespace tavelo::cloud
