#pragma once

#include "auth/TokenSigner.h"
#include "mureva/common/Http.h"

#include <functional>
#include <string>

namespace tavelo::cloud {

struct Principal {
    std::string uid;
    std::string provider;
    long long authTime = 0;
};

// Checks the "Authorization: Bearer <ID token>" of a request: signature,
// issuer and expiry, on every request.
class Authenticator {
public:
    Authenticator(const TokenSigner& signer, std::function<long long()> clock);
    // HttpError 401 "unauthenticated" when missing, forged, malformed or expired.
    Principal require(const mureva::common::Request& request) const;
    long long now() const { return clock_(); }

private:
    const TokenSigner& signer_;
    std::function<long long()> clock_;
};

} // namespace tavelo::cloud
