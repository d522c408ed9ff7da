/*
 * Turns the numeric error codes of the authentication service into the sentences shown to the
 * user. Each function covers one group of flows and ends in a default, so an unknown code still
 * yields a text.
 */
#include "accounts/AuthMessages.h"

namespace Tavelo::AuthMessages {

QString forCode(int code, const QString& prefix, const QString& fallback) {
    switch (code) {
    case INVALID_EMAIL:
        return prefix + QStringLiteral("Email is invalid");
    case WRONG_PASSWORD:
        return prefix + QStringLiteral("Wrong Password");
    case MISSING_EMAIL:
        return prefix + QStringLiteral("Email is missing");
    case MISSING_PASSWORD:
        return prefix + QStringLiteral("Password is missing");
    default:
        return fallback;
    }
}

// The prefix goes only before a known reason; the default is a complete sentence without it.
QString forDeletion(int code) {
    const QString prefix = QStringLiteral("Deletion Failed! Because ");
    switch (code) {
    case RECENT_LOGIN_REQUIRED:
        return prefix + QStringLiteral("Please reauthenticate before trying to delete this user");
    case USER_NOT_FOUND:
        return prefix + QStringLiteral("User not found");
    default:
        return QStringLiteral("User Deletion Failed");
    }
}

QString forGuestLink(int code) {
    // Starts with a space because it is appended to a finished sentence. Texts that ask the user
    // to correct the input leave it out.
    const QString unchanged = QStringLiteral(" Your guest account and its pictures are unchanged.");
    switch (code) {
    case 0:
        return QStringLiteral("The server cannot be reached. Try again later.") + unchanged;
    case MISSING_EMAIL:
        return QStringLiteral("Enter your e-mail address.");
    case INVALID_EMAIL:
        return QStringLiteral("This e-mail address is not valid.");
    case MISSING_PASSWORD:
        return QStringLiteral("Enter a password.");
    case EMAIL_IN_USE:
        return QStringLiteral("Another account already uses this e-mail address.") + unchanged;
    case WEAK_PASSWORD:
        return QStringLiteral("The password needs at least 8 characters.");
    // Callers also pass -1 to get this text when no service error exists, as when nobody is signed
    // in as a guest.
    default:
        return QStringLiteral("The account could not be created.") + unchanged;
    }
}

} // namespace Tavelo::AuthMessages
