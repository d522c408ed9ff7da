/*
 * Runs each case against a database made for it. SetUp creates one for the backend named by the
 * test parameter and opens a store on it, or skips the case when creation yields nothing. TearDown
 * undoes this in reverse, and MUREVA_BACKEND_SUITE instantiates a suite once per backend name.
 */
#pragma once

// The fixture every backend-independent case runs on: once on SQLite, and
// once on PostgreSQL when a test server is configured.

#include "TestDatabase.h"

#include <gtest/gtest.h>

namespace tavelo::documents::testing {

using Json = nlohmann::ordered_json;

class BackendTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        database_ = TestDatabase::create(GetParam());
        if (!database_)
            GTEST_SKIP() << postgresSkipMessage();
        store_ = database_->open();
    }
    // The store was opened from the database, so it goes first; after a skip both pointers are
    // null and the resets do nothing.
    void TearDown() override {
        store_.reset();
        database_.reset();
    }

    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<DocumentStore> store_;
};

inline std::vector<std::string> idsOf(const std::vector<Document>& documents) {
    std::vector<std::string> ids;
    for (const auto& document : documents)
        ids.push_back(document.id);
    return ids;
}

#define MUREVA_BACKEND_SUITE(suite)                                                                \
    INSTANTIATE_TEST_SUITE_P(Backends, suite, ::testing::Values("sqlite", "postgres"),             \
                             [](const auto& backend) { return backend.param; })

} // namespace tavelo::documents::testing
