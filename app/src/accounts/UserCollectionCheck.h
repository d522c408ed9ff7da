#pragma once

namespace Tavelo {

class UserData;

// Makes sure the signed-in user has a document in the users collection:
// asks whether it exists and creates it when it does not. Only logs; a
// failed check creates nothing (the next sign-in checks again).
void ensureUserDocument(const UserData& userData);
// Writes the user's document anew, for a user whose account changed kind.
void rewriteUserDocument(const UserData& userData);

} // namespace Tavelo
