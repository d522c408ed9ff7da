#pragma once

#include "mureva/common/Json.h"

namespace tavelo::cloud {

// The numbers the app maps to its texts; the reply carries them as
// "error.number" beside the textual "error.code".
enum class AuthCode {
    RecentSignInRequired = 9,
    InvalidEmail = 11,
    WrongPassword = 12,
    UserNotFound = 14,
    MissingEmail = 37,
    MissingPassword = 38,
    EmailInUse = 101,
    WeakPassword = 102,
    TooManyAttempts = 103,
    InvalidRefreshToken = 104,
};

mureva::common::ErrorReply authError(AuthCode code);

} // namespace tavelo::cloud
