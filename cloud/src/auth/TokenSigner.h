#pragma once

// ID tokens: JSON Web Tokens signed with Ed25519 ("alg":"EdDSA") by the
// current key of the key file (SigningKeys), verified by it or the previous
// one; their public halves are served as a JWKS document.

#include "auth/SigningKeys.h"

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tavelo::cloud {

struct IdClaims {
    std::string uid;
    std::string provider; // "password" or "anonymous"
    long long issuedAt = 0;
    long long expiresAt = 0;
    long long authTime = 0; // when the user last proved who they are
};

enum class TokenCheck { Valid, Expired, Invalid };

class TokenSigner {
public:
    static constexpr const char* issuer = "tavelo-cloud";

    explicit TokenSigner(const std::filesystem::path& keyFile);

    std::string sign(const IdClaims& claims) const;
    TokenCheck verify(const std::string& token, long long now, IdClaims& claims) const;
    nlohmann::ordered_json jwks() const;
    // Changes when the key set does (KeySet::generation).
    std::uint64_t keyGeneration() const { return keys_.keys()->generation; }

private:
    SigningKeys keys_;
};

} // namespace tavelo::cloud
