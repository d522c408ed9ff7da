/*
 * Turns a sign-in record into JSON text and back. Both directions spell out the same four keys, so
 * a key renamed in one must be renamed in the other.
 */
#include "accounts/LoginData.h"

#include "platform/Json.h"

namespace Tavelo {

LoginData::LoginData(bool isLogin_, LOGIN_PROVIDER loginProvider_, QString email_,
                     QString password_)
    : isLogin(isLogin_)
    , loginProvider(loginProvider_)
    , email(std::move(email_))
    , password(std::move(password_)) {}

QString LoginData::toJsonText() const {
    const Json record = {{"isLogin", isLogin},
                         {"loginProvider", static_cast<int>(loginProvider)},
                         {"email", email.toStdString()},
                         {"password", password.toStdString()}};
    return QString::fromStdString(dumpJson(record));
}

std::optional<LoginData> LoginData::fromJsonText(const QString& text) {
    const std::string utf8 = text.toStdString();
    const std::optional<Json> record = parseJson(utf8);
    // Valid JSON that is no object, such as [1], is refused like broken text, because the fields
    // are looked up by key.
    if (!record || !record->is_object())
        return std::nullopt;
    bool isLogin = false;
    int provider = 0;
    std::string email;
    std::string password;
    readJson(*record, "isLogin", isLogin);
    readJson(*record, "loginProvider", provider);
    readJson(*record, "email", email);
    readJson(*record, "password", password);
    // Only 1 gives GUEST; 0, a missing field or an unknown number such as 7 gives EMAIL.
    return LoginData(isLogin, provider == 1 ? LOGIN_PROVIDER::GUEST : LOGIN_PROVIDER::EMAIL,
                     QString::fromStdString(email), QString::fromStdString(password));
}

} // namespace Tavelo
