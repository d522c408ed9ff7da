#pragma once

#include "core/ICloudServiceModule.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Task.h"
#include "platform/cloud/CloudDocuments.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <optional>

namespace Tavelo {

class UserData;

// The users, artworks and likes collections of the hosted document store.
// Every operation returns a task that completes on the main thread: writes
// log their outcome and complete either way; reads fail their task on a
// store error.
class DocumentStoreManager : public QObject, public ICloudServiceModule {
    Q_OBJECT
public:
    static inline const QString USERS = QStringLiteral("users");
    static inline const QString ARTWORKS = QStringLiteral("artworks");
    static inline const QString LIKES = QStringLiteral("likes");

    // The first one becomes instance(); a second one removes itself.
    explicit DocumentStoreManager(QObject* parent = nullptr);
    ~DocumentStoreManager() override;

    static DocumentStoreManager* instance();

    void InitModule() override;
    bool isInitialized() const { return m_initialized; }

    Task<bool> UserExistsAsync(const QString& uid);
    Task<void> AddUserToStoreAsync(const UserData& userData);

    Task<void> AddLikeToStoreAsync(const QString& userId, const QString& artworkId);
    Task<void> DeleteLikeFromStoreAsync(const QString& userId, const QString& artworkId);
    Task<QStringList> GetLikedArtworksForUserAsync(const QString& userId);
    // How many users like each artwork, counted by the server. A failed
    // read fails the task.
    Task<QHash<QString, int>> GetLikeCountsAsync(const QStringList& artworkIds);

    // The display name and kind of account of those users that have a user
    // document. A failed read fails the task.
    Task<QHash<QString, CloudUserName>> GetUserNamesAsync(const QStringList& uids);

    // Fails its task when the store refused the change (a curator's mark must
    // not show what the store does not hold); an artwork that is not there
    // is only logged.
    Task<void> SetPublishToStoreAsync(const QString& artworkId, bool publish);

    // Artworks in their document form (the artwork record's dictionary),
    // under the artwork's id.
    Task<void> AddArtworkToStoreAsync(const QString& id, const Json& artworkDictionary);
    // Fails its task when the store could not delete the document (a
    // document that is not there counts as deleted), so that the caller
    // keeps what it would otherwise remove.
    Task<void> DeleteArtworkFromStoreAsync(const QString& id);
    // One page, newest first: the user's own artworks (`myArtWork`), else
    // the published ones (`isOnlyPublished`), else all. Page 0 starts over;
    // a later page continues after lastArtwork (or starts over without one).
    // A document that is not a whole artwork fails the task; one without
    // picture links comes with null links.
    Task<std::vector<CloudDocument>> FetchArtworkByUid(const QString& uid, bool myArtWork,
                                                       bool isOnlyPublished, int currentPage,
                                                       int pageSize);
    // Whether the fields hold every key of an artwork ("publish" and the
    // picture links may lack).
    static bool isArtworkDocument(const Json& fields);

    // The last document of the latest non-empty feed page: where the next
    // page starts. One cursor for every kind of feed query.
    std::optional<CloudDocument> lastArtwork;

private:
    // Calls before InitModule fail their task (and log why) instead of
    // reaching a store that is not there.
    template <typename T>
    bool refuseUninitialized(const Task<T>& task) const {
        if (m_initialized)
            return false;
        Log::error(QStringLiteral("DocumentStoreManager is not initialized"), Log::community());
        task.setError(QStringLiteral("DocumentStoreManager is not initialized"));
        return true;
    }

    void FindLikes(const QString& userId, const QString& artworkId, Task<void> task,
                   std::function<void(std::vector<CloudDocument>)> found);
    void DeleteLikeDocuments(std::vector<CloudDocument> likes, QString userId, QString artworkId,
                             Task<void> done);

    static inline QPointer<DocumentStoreManager> s_instance;
    bool m_initialized = false;
    CloudDocuments* store = nullptr;
};

} // namespace Tavelo
