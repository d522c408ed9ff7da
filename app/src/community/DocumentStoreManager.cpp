/*
 * Reads and writes users, likes and the publish mark of artworks in the hosted document store,
 * reporting outcomes through Tasks. The methods share one pattern: create a Task, let
 * refuseUninitialized stop the call if InitModule has not run, start the store request and return
 * at once. A callback later completes the captured copy of that Task. Liking and unliking both go
 * through FindLikes first, because a like is found by its user and artwork and not by a known id.
 */
#include "community/DocumentStoreManager.h"

#include "core/AnalyticsManager.h"
#include "core/SingleInstance.h"
#include "core/UserData.h"
#include "platform/Log.h"
#include "platform/cloud/CloudMainThread.h"
#include "platform/cloud/CloudPlatform.h"

namespace Tavelo {

namespace {

// With an artwork the query is narrowed to that one pair; without one it gives all likes of the
// user. No page size is set, so callers work on the full list.
CloudQuery likesOf(const QString& userId, std::optional<QString> artworkId) {
    CloudQuery query{DocumentStoreManager::LIKES, {{"userId", userId.toStdString()}}, {}, {}, {}};
    if (artworkId)
        query.where.push_back({QStringLiteral("artworkId"), artworkId->toStdString()});
    return query;
}

} // namespace

DocumentStoreManager::DocumentStoreManager(QObject* parent)
    : QObject(parent) {
    // Offers this object to instance(), through which the rest of the app reaches the store.
    claimSingleInstance(s_instance, this);
}

DocumentStoreManager::~DocumentStoreManager() = default;

DocumentStoreManager* DocumentStoreManager::instance() {
    return s_instance;
}

void DocumentStoreManager::InitModule() {
    // Keeps a pointer to a client the platform owns, so CloudPlatform has to exist now and to
    // outlive this manager. Until this has run, refuseUninitialized turns calls away before they
    // touch the pointer.
    store = &CloudPlatform::instance().documents();
    m_initialized = true;
    Log::info(QStringLiteral("DocumentStoreManager initialized"), Log::community());
}

Task<bool> DocumentStoreManager::UserExistsAsync(const QString& uid) {
    Task<bool> task;
    if (refuseUninitialized(task))
        return task;
    // A missing document is a valid answer here: the read succeeds with an empty optional and the
    // task yields false. Only a failed read becomes an error, so callers can tell "no such user"
    // from "could not find out".
    store->get(USERS, uid,
               onMainThread<std::optional<CloudDocument>>(
                   this, [task](const CloudResult<std::optional<CloudDocument>>& read) {
                       if (read.ok())
                           task.setResult(read.value().has_value());
                       else
                           task.setError(read.error().describe());
                   }));
    return task;
}

Task<void> DocumentStoreManager::AddUserToStoreAsync(const UserData& userData) {
    Log::info(QStringLiteral("AddUserToStoreAsync uid=") + userData.uid, Log::community());
    Task<void> task;
    if (refuseUninitialized(task))
        return task;
    // The uid serves as the document's id, which is what UserExistsAsync looks up. A failed write
    // does not fail the task, so continuations run in either case.
    store->set(USERS, CloudDocument{userData.uid, userData.ToDictionary()},
               onMainThread<CloudDone>(this, [task](const CloudResult<CloudDone>& written) {
                   if (!written.ok())
                       Log::error(QStringLiteral("Writing the users document failed: ") +
                                      written.error().describe(),
                                  Log::community());
                   Log::info(QStringLiteral("Added data to the document in the users collection."),
                             Log::community());
                   task.setResult();
               }));
    return task;
}

// Runs the pair's likes query; a failed lookup fails `task`.
void DocumentStoreManager::FindLikes(const QString& userId, const QString& artworkId,
                                     Task<void> task,
                                     std::function<void(std::vector<CloudDocument>)> found) {
    // Exactly one side finishes the task. On an error it is failed here and `found` is not called;
    // otherwise `found` takes over and has to complete it on each of its own paths.
    store->query(likesOf(userId, artworkId),
                 onMainThread<std::vector<CloudDocument>>(
                     this, [task, found](const CloudResult<std::vector<CloudDocument>>& likes) {
                         if (!likes.ok())
                             task.setError(likes.error().describe());
                         else
                             found(likes.value());
                     }));
}

Task<void> DocumentStoreManager::AddLikeToStoreAsync(const QString& userId,
                                                     const QString& artworkId) {
    Log::info(QStringLiteral("AddLikeToStoreAsync userId=%1 artworkId=%2").arg(userId, artworkId),
              Log::community());
    Task<void> task;
    if (refuseUninitialized(task))
        return task;
    // A new like is added without an id of our own, so the store would accept a second one for the
    // same pair. Looking for an existing like first is what keeps a repeated tap from storing
    // another.
    FindLikes(
        userId, artworkId, task, [this, task, userId, artworkId](std::vector<CloudDocument> likes) {
            if (!likes.empty()) {
                Log::warning(QStringLiteral("A like for user ") + userId +
                                 QStringLiteral(" on artwork ") + artworkId +
                                 QStringLiteral(" already exists."),
                             Log::community());
                // Already liked counts as done: the task succeeds, and no analytics event is sent
                // because nothing was added.
                task.setResult();
                return;
            }
            const Json like = {{"userId", userId.toStdString()},
                               {"artworkId", artworkId.toStdString()}};
            store->add(
                LIKES, like,
                onMainThread<QString>(this, [task, userId,
                                             artworkId](const CloudResult<QString>& added) {
                    if (added.ok()) {
                        Log::info(QStringLiteral("Successfully added like for user ") + userId +
                                      QStringLiteral(" on artwork ") + artworkId +
                                      QStringLiteral(" to the likes collection."),
                                  Log::community());
                        // Sent only for a like that was really stored. Analytics may be absent,
                        // and the like completes without it.
                        if (AnalyticsManager* analytics = AnalyticsManager::instance())
                            analytics->LogSimpleEvent(AnalyticsManager::EVENT_NS_ARTWORK_FAV);
                    } else {
                        Log::error(QStringLiteral("Failed to add like for user %1 on artwork %2. "
                                                  "Error: %3")
                                       .arg(userId, artworkId, added.error().describe()),
                                   Log::community());
                    }
                    // Reached after a failed add as well, so that failure shows in the log and not
                    // in the task. A failed lookup does reach the caller as an error, through
                    // FindLikes.
                    task.setResult();
                }));
        });
    return task;
}

Task<void> DocumentStoreManager::DeleteLikeFromStoreAsync(const QString& userId,
                                                          const QString& artworkId) {
    Log::info(
        QStringLiteral("DeleteLikeFromStoreAsync userId=%1 artworkId=%2").arg(userId, artworkId),
        Log::community());
    Task<void> task;
    if (refuseUninitialized(task))
        return task;
    FindLikes(
        userId, artworkId, task, [this, task, userId, artworkId](std::vector<CloudDocument> likes) {
            // Having nothing to remove leaves the store as the caller wanted it, so this is a
            // warning and the task still succeeds.
            if (likes.empty()) {
                Log::warning(QStringLiteral("No like found for user ") + userId +
                                 QStringLiteral(" on artwork ") + artworkId + QStringLiteral("."),
                             Log::community());
                task.setResult();
                return;
            }
            // Passes on every match and not just the first, so if a pair was stored more than
            // once, a single unlike removes all its documents.
            DeleteLikeDocuments(std::move(likes), userId, artworkId, task);
        });
    return task;
}

// One at a time, each waited for, so the log follows the store's order.
void DocumentStoreManager::DeleteLikeDocuments(std::vector<CloudDocument> likes, QString userId,
                                               QString artworkId, Task<void> done) {
    // The end of the chain. Each call removes the front document, and its callback calls again
    // with the rest: two likes mean calls with 2, 1 and 0 documents, and the last one completes
    // `done`.
    if (likes.empty()) {
        done.setResult();
        return;
    }
    // Copied before the erase, which destroys the front element. The id is needed for the request
    // and again for the log line in the callback.
    const QString likeId = likes.front().id;
    likes.erase(likes.begin());
    store->remove(
        LIKES, likeId,
        onMainThread<CloudDone>(this, [this, likes = std::move(likes), likeId, userId, artworkId,
                                       done](const CloudResult<CloudDone>& deleted) {
            if (deleted.ok())
                Log::info(QStringLiteral("Successfully deleted like document with ID ") + likeId +
                              QStringLiteral(" for user ") + userId +
                              QStringLiteral(" on artwork ") + artworkId +
                              QStringLiteral(" from the likes collection."),
                          Log::community());
            else
                Log::error(QStringLiteral("Failed to delete like document with ID %1 "
                                          "for user %2 on artwork %3. Error: %4")
                               .arg(likeId, userId, artworkId, deleted.error().describe()),
                           Log::community());
            // Goes on after a failed removal too, so one document that cannot be deleted does not
            // hold back the others, and `done` still completes. The captured list is const inside
            // this lambda, so the next call gets a copy it can shorten.
            DeleteLikeDocuments(likes, userId, artworkId, done);
        }));
}

Task<QStringList> DocumentStoreManager::GetLikedArtworksForUserAsync(const QString& userId) {
    Task<QStringList> task;
    if (refuseUninitialized(task))
        return task;
    // Leaving out the artwork selects everything the user has liked, in a single answer.
    store->query(likesOf(userId, std::nullopt),
                 onMainThread<std::vector<CloudDocument>>(
                     this, [task, userId](const CloudResult<std::vector<CloudDocument>>& likes) {
                         if (!likes.ok()) {
                             task.setError(likes.error().describe());
                             return;
                         }
                         QStringList artworkIds;
                         for (const CloudDocument& like : likes.value()) {
                             // Declared inside the loop so that each like starts from an empty
                             // string and cannot inherit the id of the one before.
                             std::string artworkId;
                             readJson(like.fields, "artworkId", artworkId);
                             const QString id = QString::fromStdString(artworkId);
                             Log::info(QStringLiteral("artworkId = ") + id +
                                           QStringLiteral(" for user ") + userId +
                                           QStringLiteral(" in likes collection."),
                                       Log::community());
                             // Ids keep the order of the answer and are not made unique: two like
                             // documents for the same artwork put its id in the list twice.
                             artworkIds.append(id);
                         }
                         task.setResult(artworkIds);
                     }));
    return task;
}

Task<void> DocumentStoreManager::SetPublishToStoreAsync(const QString& artworkId, bool publish) {
    // Only for the log lines; the store receives the bool itself.
    const QString publishText = publish ? QStringLiteral("True") : QStringLiteral("False");
    Log::info(QStringLiteral("SetPublishToStoreAsync artworkId=%1 publish=%2")
                  .arg(artworkId, publishText),
              Log::community());
    Task<void> task;
    if (refuseUninitialized(task))
        return task;
    // Reads the artwork before changing it, so that a missing one can be told apart from an update
    // that failed. The update starts inside the read's callback because it depends on that answer.
    store->get(
        ARTWORKS, artworkId,
        onMainThread<std::optional<CloudDocument>>(
            this, [this, task, artworkId, publish,
                   publishText](const CloudResult<std::optional<CloudDocument>>& read) {
                // Two levels to check: the read itself may have failed, or it may have succeeded
                // without finding a document.
                if (!read.ok()) {
                    task.setError(read.error().describe());
                    return;
                }
                if (!read.value()) {
                    Log::warning(QStringLiteral("No artwork with id ") + artworkId +
                                     QStringLiteral(" exists."),
                                 Log::community());
                    // A missing artwork gives a warning but a successful task, so success alone
                    // does not prove that a document was changed.
                    task.setResult();
                    return;
                }
                // Sends just the one field, so the artwork's other values need not be known or
                // repeated here.
                store->update(
                    ARTWORKS, artworkId, {{"publish", publish}},
                    onMainThread<CloudDone>(this, [task, artworkId, publishText](
                                                      const CloudResult<CloudDone>& updated) {
                        if (updated.ok()) {
                            Log::info(
                                QStringLiteral("Successfully set publish for artwork %1 to %2.")
                                    .arg(artworkId, publishText),
                                Log::community());
                            task.setResult();
                            return;
                        }
                        Log::error(QStringLiteral("Failed to set publish for artwork %1. "
                                                  "Error: %2")
                                       .arg(artworkId, updated.error().describe()),
                                   Log::community());
                        // Unlike a failed write in the add methods above, a failed update reaches
                        // the caller as an error.
                        task.setError(updated.error().describe());
                    }));
            }));
    return task;
}

} // namespace Tavelo
