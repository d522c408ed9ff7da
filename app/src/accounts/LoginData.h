#pragma once

#include "core/LoginProvider.h"

#include <QString>
#include <optional>

namespace Tavelo {

// The last successful sign-in, kept so the next start can resume it. The
// stored form never holds a password (that lives in the credential store);
// records of older versions that still carry one are read all the same.
class LoginData {
public:
    LoginData(bool isLogin_, LOGIN_PROVIDER loginProvider_, QString email_, QString password_);

    bool isLogin;
    LOGIN_PROVIDER loginProvider;
    QString email;
    QString password;

    // {"isLogin":true,"loginProvider":0,"email":"...","password":"..."}
    QString toJsonText() const;
    // None for a text that is not such an object; missing fields keep their
    // defaults (not signed in, e-mail, empty texts).
    static std::optional<LoginData> fromJsonText(const QString& text);
};

} // namespace Tavelo
