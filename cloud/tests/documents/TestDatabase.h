#pragma once

// A database of its own for one test: a temporary folder holding the SQLite
// file, or a fresh schema in the PostgreSQL server named by
// MUREVA_TEST_POSTGRES_URL. Removed again when the test ends.

#include "DocumentStore.h"

#include <filesystem>
#include <memory>
#include <string>

namespace tavelo::documents::testing {

class TestDatabase {
public:
    // backend is "sqlite" or "postgres"; null when PostgreSQL is not configured.
    static std::unique_ptr<TestDatabase> create(const std::string& backend);
    virtual ~TestDatabase() = default;
    // A new store on the same database each call, as after a restart.
    virtual std::unique_ptr<DocumentStore> open() = 0;
    // Where the database is, for tests that look inside: the SQLite file, or
    // the libpq URL.
    virtual std::string location() const = 0;
};

// prefix followed by n ("w12"). Built by appending: GCC 12 at -O2 and above
// warns falsely (-Wrestrict) on "literal" + std::to_string(n).
inline std::string numbered(const char* prefix, long long n) {
    std::string text = prefix;
    return text += std::to_string(n);
}

inline const char* postgresSkipMessage() {
    return "MUREVA_TEST_POSTGRES_URL is not set: PostgreSQL case skipped";
}

} // namespace tavelo::documents::testing
