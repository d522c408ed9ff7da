#pragma once

#include <string>
#include <string_view>

namespace tavelo::cloud {

// Initialises libsodium once; every function below calls it.
void ensureSodium();
std::string sha256Hex(std::string_view bytes);
// `bytes` random bytes, base64url without padding: safe in paths and ids.
std::string randomToken(std::size_t bytes = 32);
// Constant-time comparison of two equal-length texts.
bool equalSecrets(std::string_view a, std::string_view b);

} // namespace tavelo::cloud
