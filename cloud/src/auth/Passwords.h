#pragma once

#include <string>

namespace tavelo::cloud {

// Argon2id with OWASP's baseline cost: 19 MiB of memory, 2 passes, one lane.
struct PasswordCost {
    unsigned long long passes = 2;
    std::size_t memoryBytes = 19u << 20;
};

std::string hashPassword(const std::string& password, PasswordCost cost = {});
bool verifyPassword(const std::string& storedHash, const std::string& password);

} // namespace tavelo::cloud
