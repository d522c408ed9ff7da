/*
 * Hashes passwords with Argon2id through libsodium and checks them against stored hashes.
 */
#include "auth/Passwords.h"

#include "util/Crypto.h"

#include <sodium.h>
#include <stdexcept>

namespace tavelo::cloud {

std::string hashPassword(const std::string& password, PasswordCost cost) {
    ensureSodium();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), cost.passes, cost.memoryBytes,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return hash;
}

bool verifyPassword(const std::string& storedHash, const std::string& password) {
    ensureSodium();
    // The stored string carries its own salt and cost, so hashes made under another PasswordCost
    // still verify.
    return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

} // namespace tavelo::cloud
