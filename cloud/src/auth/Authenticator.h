#pragma once

#include "auth/TokenSigner.h"
#include "auth/VerifiedTokens.h"
#include "mureva/common/Http.h"
#include "mureva/common/Outcome.h"

#include <functional>
#include <string>

namespace tavelo::cloud {

struct Principal {
    std::string uid;
    std::string provider;
    long long authTime = 0;
};

// Checks the "Authorization: Bearer <ID token>" of a request: signature and
// issuer once per token (see VerifiedTokens), expiry on every request.
class Authenticator {
public:
    Authenticator(const TokenSigner& signer, std::function<long long()> clock);
    // Refused with 401 "unauthenticated" when missing, forged, malformed or expired.
    mureva::common::Outcome<Principal> authenticate(const mureva::common::Request& request) const;
    long long now() const { return clock_(); }

private:
    // About 0.5 KB each: a few megabytes at most.
    static constexpr std::size_t rememberedTokens = 8192;

    const TokenSigner& signer_;
    std::function<long long()> clock_;
    mutable VerifiedTokens verified_{rememberedTokens};
};

} // namespace tavelo::cloud
