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

} // namespace Tavelo::AuthMessages
