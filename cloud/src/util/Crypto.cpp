/*
 * Wraps libsodium for hashing, random tokens and secret comparison.
 */
#include "util/Crypto.h"

#include "mureva/common/Base64.h"

#include <sodium.h>
#include <stdexcept>

namespace tavelo::cloud {

void ensureSodium() {
    // A local static is initialised once even when threads race here. sodium_init returns 1 if the
    // library was already set up, hence >= 0 rather than == 0.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium failed to initialise");
}

std::string sha256Hex(std::string_view bytes) {
    ensureSodium();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // Two hex digits per byte plus the terminating NUL: 32 bytes need 65 characters.
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

std::string randomToken(std::size_t bytes) {
    ensureSodium();
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    return mureva::common::base64UrlEncode(raw);
}

bool equalSecrets(std::string_view a, std::string_view b) {
    // sodium_memcmp reads the same number of bytes from both sides, so the lengths must match
    // first.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace tavelo::cloud
