#pragma once

// A fresh tavelo-cloud on the backend a case is given ("sqlite" or
// "postgres"), with two signed-up users, and the picture bytes the storage
// cases upload.

#include "BackendTest.h"
#include "CloudProcess.h"

#include <gtest/gtest.h>
#include <string>

namespace tavelo::cloud::testing {

class TwoUsersTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (cloud.unavailable())
            GTEST_SKIP() << tavelo::documents::testing::postgresSkipMessage();
        alice = cloud.signUp("alice@example.com");
        bob = cloud.signUp("bob@example.com");
    }

    CloudProcess cloud{GetParam()};
    Session alice, bob;
};

// A real 1x1 PNG.
inline const std::string onePixelPng = std::string(
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\r"
    "IDATx\x9c\x63\xf8\xcf\xc0\xf0\x1f\0\x05\0\x01\xff\x89\x99=\x1d\0\0\0\0IEND\xae\x42\x60\x82",
    67);

} // namespace tavelo::cloud::testing
