/*
 * Gets a user's document into the users collection through DocumentStoreManager, either only when
 * a lookup finds none or unconditionally. Both functions take the manager from instance(), stop
 * with an error line when it is null, and return before the store has answered. Callers get
 * nothing back, so outcomes show only in the log.
 */
#include "accounts/UserCollectionCheck.h"

#include "community/DocumentStoreManager.h"
#include "core/UserData.h"
#include "platform/Log.h"

namespace Tavelo {

void rewriteUserDocument(const UserData& userData) {
    if (DocumentStoreManager* documents = DocumentStoreManager::instance())
        documents->AddUserToStoreAsync(userData);
    else
        Log::error(QStringLiteral("User ") + userData.uid +
                       QStringLiteral(" not rewritten: the document store is not available"),
                   Log::accounts());
}

void ensureUserDocument(const UserData& userData) {
    DocumentStoreManager* documents = DocumentStoreManager::instance();
    if (!documents) {
        Log::error(QStringLiteral("User ") + userData.uid +
                       QStringLiteral(" not checked: the document store is not available"),
                   Log::accounts());
        return;
    }
    // The lambda holds its own copy of userData, because this function returns at once and the
    // caller's reference may be gone when the answer arrives.
    documents->UserExistsAsync(userData.uid)
        .continueWithOnMainThread([userData](const Task<bool>& exists) {
            const QString uid = userData.uid;
            if (exists.isFaulted()) {
                Log::error(QStringLiteral("User ") + uid +
                               QStringLiteral(" could not be checked: ") + exists.error(),
                           Log::accounts());
                return;
            }
            if (exists.result()) {
                Log::info(QStringLiteral("User ") + uid + QStringLiteral(" exists"),
                          Log::accounts());
                return;
            }
            Log::info(QStringLiteral("User ") + uid + QStringLiteral(" does not exist"),
                      Log::accounts());
            // Asked for again and checked for null, so that a manager that went away during the
            // lookup is not used through the old pointer.
            DocumentStoreManager* store = DocumentStoreManager::instance();
            if (!store)
                return;
            store->AddUserToStoreAsync(userData).continueWithOnMainThread([uid](const Task<void>&) {
                Log::info(QStringLiteral("User ") + uid + QStringLiteral(" added"),
                          Log::accounts());
            });
        });
}

} // namespace Tavelo
