#pragma once

#include <QString>

namespace Tavelo::AuthMessages {

inline const QString LOGIN_PREFIX = QStringLiteral("Login Failed! Because ");
inline const QString LOGIN_DEFAULT = QStringLiteral("Login Failed");
inline const QString REGISTER_PREFIX = QStringLiteral("Registration Failed! Becuase ");
inline const QString REGISTER_DEFAULT = QStringLiteral("Registration Failed");
inline const QString PROFILE_PREFIX = QStringLiteral("Profile update Failed! Becuase ");
inline const QString PROFILE_DEFAULT = QStringLiteral("Profile update Failed");
inline const QString GUEST_PREFIX = QStringLiteral("Login Failed! Becuase ");
inline const QString GUEST_CANCELLED = QStringLiteral("The anonymous sign-in was cancelled.");
inline const QString PASSWORD_MISMATCH = QStringLiteral("Password does not match");
inline const QString FILL_ALL_FIELDS = QStringLiteral("Please fill all the fields");
inline const QString NOBODY_TO_DELETE = QStringLiteral("No user is signed in to delete");

// The service's error codes that have a text of their own.
enum Code {
    RECENT_LOGIN_REQUIRED = 9,
    INVALID_EMAIL = 11,
    WRONG_PASSWORD = 12,
    USER_NOT_FOUND = 14,
    MISSING_EMAIL = 37,
    MISSING_PASSWORD = 38,
    EMAIL_IN_USE = 101,
    WEAK_PASSWORD = 102,
};

// Sign-in, registration and profile update: prefix + reason for the codes
// with a reason, the flow's default for every other code.
QString forCode(int code, const QString& prefix, const QString& fallback);
// Account deletion.
QString forDeletion(int code);
// A guest's upgrade to an e-mail account: the reason, and that the guest
// account is as it was.
QString forGuestLink(int code);

} // namespace Tavelo::AuthMessages
