/*
 * Builds a user's profile record and derives from it the avatar letter and the JSON document to
 * store.
 */
#include "core/UserData.h"

namespace Tavelo {

QString loginProviderName(LOGIN_PROVIDER provider) {
    // A provider other than GUEST comes out as "EMAIL", so a new provider needs its own case here.
    return provider == LOGIN_PROVIDER::GUEST ? QStringLiteral("GUEST") : QStringLiteral("EMAIL");
}

UserData::UserData(QString uid_, LOGIN_PROVIDER loginProvider_, QString username_, QString email_,
                   QString profileUrl_)
    : uid(std::move(uid_))
    , loginProvider(loginProvider_)
    , username(std::move(username_))
    , email(std::move(email_))
    , profileUrl(std::move(profileUrl_)) {}

QString UserData::avatarInitial() const {
    const QString name = username.trimmed();
    // The trimmed name " anna" gives "A"; a name of blanks alone counts as empty.
    return loginProvider == LOGIN_PROVIDER::GUEST || name.isEmpty() ? QString()
                                                                    : name.left(1).toUpper();
}

Json UserData::ToDictionary() const {
    Json dictionary = Json::object();
    dictionary["username"] = username.toStdString();
    dictionary["loginProvider"] = loginProviderName(loginProvider).toStdString();
    dictionary["email"] = email.toStdString();
    // A null URL becomes JSON null, while an empty one stays an empty string.
    dictionary["profileUrl"] = profileUrl.isNull() ? Json(nullptr) : Json(profileUrl.toStdString());
    return dictionary;
}

} // namespace Tavelo
