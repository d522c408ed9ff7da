/*
 * Turns an AuthCode into the error reply sent to clients, by a search through one table of
 * statuses, names and messages. The number travels in the reply's extra fields, so the enum values
 * are part of the interface with the app.
 */
#include "auth/AuthErrors.h"

namespace tavelo::cloud {

mureva::common::ErrorReply authError(AuthCode code) {
    struct Row {
        AuthCode code;
        int status;
        const char* name;
        const char* message;
    };
    // A new AuthCode needs a row here, otherwise it is answered as an internal error.
    static constexpr Row rows[] = {
        {AuthCode::RecentSignInRequired, 403, "requires-recent-sign-in",
         "sign in again before this operation"},
        {AuthCode::InvalidEmail, 400, "invalid-email", "the e-mail address is invalid"},
        {AuthCode::WrongPassword, 400, "wrong-password", "the password is wrong"},
        {AuthCode::UserNotFound, 404, "user-not-found", "no such user"},
        {AuthCode::MissingEmail, 400, "missing-email", "the e-mail address is missing"},
        {AuthCode::MissingPassword, 400, "missing-password", "the password is missing"},
        {AuthCode::EmailInUse, 409, "email-already-in-use",
         "another account uses this e-mail address"},
        {AuthCode::WeakPassword, 400, "weak-password", "the password needs at least 8 characters"},
        {AuthCode::TooManyAttempts, 429, "too-many-attempts",
         "too many failed sign-ins; try again later"},
        {AuthCode::InvalidRefreshToken, 401, "invalid-refresh-token",
         "the refresh token is unknown or revoked"},
    };
    // EmailInUse, for example, gives 409 with "email-already-in-use" and the number 101.
    for (const Row& row : rows)
        if (row.code == code)
            return {row.status, row.name, row.message, {{"number", int(code)}}};
    // Reached for a code without a row, and it carries no number.
    return {500, "internal", "internal error"};
}

} // namespace tavelo::cloud
