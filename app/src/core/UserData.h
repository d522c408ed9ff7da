#pragma once

#include "core/LoginProvider.h"
#include "platform/Json.h"

#include <QString>

namespace Tavelo {

// The signed-in user's profile, held by the app from sign-in to sign-out.
class UserData {
public:
    UserData() = default;
    UserData(QString uid_, LOGIN_PROVIDER loginProvider_, QString username_, QString email_,
             QString profileUrl_);

    QString uid;
    LOGIN_PROVIDER loginProvider = LOGIN_PROVIDER::EMAIL;
    QString username;
    QString email;
    QString profileUrl; // null while the user has no profile picture

    // The letter of the user's avatar; empty for a guest (whose name is an
    // internal id) and a nameless user, whose avatar is a person symbol.
    QString avatarInitial() const;

    // The user's document in the users collection (uid is its key, not a
    // field): "username", "loginProvider" by name, "email", "profileUrl".
    Json ToDictionary() const;
};

} // namespace Tavelo
