#pragma once

#include "auth/SignInThrottle.h"
#include "module/Module.h"

#include <memory>

namespace tavelo::cloud {

class TokenSigner;

struct AuthSettings {
    long long idTokenSeconds = 3600;
    long long refreshTokenSeconds = 90LL * 24 * 3600;
    long long recentSignInSeconds = 300; // account deletion needs a sign-in this fresh
    std::size_t minPasswordLength = 8;
};

// Routes under /v1/auth: sign-up, sign-in, guest accounts and their upgrade
// to an e-mail account, token refresh, sign-out, profile, deletion, and the
// JWKS document.
class AuthModule : public ServiceModule {
public:
    AuthModule(const TokenSigner& signer, AuthSettings settings);
    ~AuthModule() override;
    void registerRoutes(mureva::common::Router& router, ModuleContext& context) override;

private:
    struct Handlers;
    const TokenSigner& signer_;
    AuthSettings settings_;
    std::unique_ptr<mureva::common::WorkerPool>
        passwordPool_; // Argon2id stays off the store threads
    // Made on the server's document store when the routes are registered.
    std::unique_ptr<SignInThrottle> accountThrottle_;
    std::unique_ptr<SignInThrottle> addressThrottle_;
};

} // namespace tavelo::cloud
