/*
 * Keeps the user's artworks in the preference store and moves their files to the cloud. New
 * artworks pass through keepArtworks, which writes the list and then starts upload for each;
 * upload sends the picture, then the thumbnail, and ends in uploaded or uploadFailed. Callbacks
 * find their entry again by id, since the list may have changed meanwhile. Failures, sign-ins and
 * finished uploads lead back to retryPendingUploads, which does nothing while m_uploading holds an
 * id.
 */
#include "generation/ArtworkStore.h"

#include "accounts/AuthManager.h"
#include "community/CloudStorageManager.h"
#include "community/DocumentStoreManager.h"
#include "core/AppManager.h"
#include "core/SingleInstance.h"
#include "core/UserData.h"
#include "generation/Thumbnails.h"
#include "platform/DataFolder.h"
#include "platform/Dates.h"
#include "platform/Engine.h"
#include "platform/Guid.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "ui/LoadImageFromURL.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace Tavelo {

namespace {

const QString FILE_PREFIX = QStringLiteral("file://");

// Only a leading prefix is cut off, so plain paths pass through unchanged and callers may hand
// over either form.
QString withoutFilePrefix(QString url) {
    if (url.startsWith(FILE_PREFIX))
        url.remove(0, FILE_PREFIX.size());
    return url;
}

bool hasLocalAddress(const Artwork& artwork) {
    return artwork.imageUrl.startsWith(FILE_PREFIX) || artwork.thumbnailUrl.startsWith(FILE_PREFIX);
}

QString dataFile(const QString& name) {
    return QDir(DataFolder::path()).filePath(name);
}

} // namespace

ArtworkStore::ArtworkStore(QObject* parent)
    : QObject(parent) {
    if (!claimSingleInstance(s_instance, this))
        return;
    // A sign-in is the first moment uploads can succeed in a run.
    QPointer<ArtworkStore> self(this);
    // The uid is copied out because the posted task can outlive the user reference, and the
    // QPointer turns null if the store is destroyed before the task runs.
    m_loginListener = AuthManager::onSignedIn.subscribe([self](const UserData& user) {
        const QString uid = user.uid;
        Engine::post([self, uid] {
            if (self)
                self->retryPendingUploads(uid);
        });
    });
}

ArtworkStore::~ArtworkStore() {
    AuthManager::onSignedIn.unsubscribe(m_loginListener);
}

ArtworkStore* ArtworkStore::instance() {
    return s_instance;
}

std::vector<Artwork> ArtworkStore::myArtworkList() {
    auto& prefs = PreferenceStore::instance();
    const QString text = prefs.getString(QLatin1String(KEY_ARTWORK_LIST));
    if (text.isEmpty())
        return {};
    // The cached list is valid only for exactly this text, so a change to the stored value by
    // anyone else leads to a new parse without any explicit invalidation.
    if (text == m_parsedText)
        return m_parsedList;
    auto artworks = artworkListFromJsonText(text.toStdString());
    if (!artworks) {
        Log::warning(QStringLiteral("artworkList cannot be read (%1); it is kept under %2 and "
                                    "the list starts empty")
                         .arg(artworks.message(), QLatin1String(KEY_UNREADABLE_ARTWORK_LIST)),
                     Log::generation());
        // The text is set aside before its key is deleted, and one save covers both. The next read
        // then finds no list and returns empty without warning again.
        prefs.setString(QLatin1String(KEY_UNREADABLE_ARTWORK_LIST), text);
        prefs.deleteKey(QLatin1String(KEY_ARTWORK_LIST));
        prefs.save();
        return {};
    }
    m_parsedText = text;
    m_parsedList = std::move(artworks).value();
    return m_parsedList;
}

void ArtworkStore::setMyArtworkList(const std::vector<Artwork>& artworks) {
    auto& prefs = PreferenceStore::instance();
    // The cache takes the very text that is stored, so the next myArtworkList call compares equal
    // and skips the parse.
    m_parsedText = QString::fromStdString(artworkListToJsonText(artworks));
    m_parsedList = artworks;
    prefs.setString(QLatin1String(KEY_ARTWORK_LIST), m_parsedText);
    prefs.save();
}

std::optional<ArtworkStore::OwnFiles>
ArtworkStore::AddMyArtwork(const QString& id, QString image_url, QString thumbnail_url, int width,
                           int height, int seed, const PromptConfig& promptConfig, bool publish) {
    auto artwork =
        ownCopy(id, image_url, thumbnail_url, width, height, seed, promptConfig, publish);
    if (!artwork)
        return std::nullopt;
    keepArtworks({*artwork});
    return OwnFiles{artwork->imageUrl, artwork->thumbnailUrl};
}

std::optional<Artwork> ArtworkStore::ownCopy(const QString& id, const QString& image_url,
                                             const QString& thumbnail_url, int width, int height,
                                             int seed, const PromptConfig& promptConfig,
                                             bool publish) {
    // For the id "abc" the copies are abc.jpg and t_abc.jpg in the data folder.
    const QString imagePath = dataFile(id + QStringLiteral(".jpg"));
    const QString thumbnailPath = dataFile(QStringLiteral("t_") + id + QStringLiteral(".jpg"));
    if (!DataFolder::copy(withoutFilePrefix(image_url), imagePath) ||
        !DataFolder::copy(withoutFilePrefix(thumbnail_url), thumbnailPath))
        return std::nullopt;
    const auto* app = AppManager::instance();
    // Without a signed-in user the uid stays empty, and retryPendingUploads and scheduleRetry both
    // pass over an empty uid.
    const UserData* user = app ? app->userData.get() : nullptr;
    return Artwork(id, user ? user->uid : QStringLiteral(""),
                   user ? user->username : QStringLiteral(""), Dates::now(), width, height,
                   QStringLiteral(""), FILE_PREFIX + imagePath, FILE_PREFIX + thumbnailPath, seed,
                   promptConfig, publish);
}

void ArtworkStore::keepArtworks(const std::vector<Artwork>& artworks) {
    // All changes are merged into one copy and written once: with a and b stored, keeping b and c
    // gives a, the new b, then c. The write has to come before the uploads, because uploaded drops
    // a result whose id is not in the list.
    auto stored = myArtworkList();
    for (const Artwork& artwork : artworks) {
        const auto same = std::find_if(stored.begin(), stored.end(), [&](const Artwork& entry) {
            return entry.id == artwork.id;
        });
        if (same != stored.end())
            *same = artwork;
        else
            stored.push_back(artwork);
    }
    setMyArtworkList(stored);
    for (const Artwork& artwork : artworks)
        upload(artwork);
}

void ArtworkStore::UploadToCloudStorageAndSaveToStore(Artwork artwork) {
    keepArtworks({std::move(artwork)});
}

void ArtworkStore::upload(Artwork artwork) {
    // Keeps the artwork as it was, for the failure path; the changes below are made to other
    // copies, and the stored entry keeps its local addresses until both files are up.
    const Artwork local = artwork;
    // Taken once, so that both targets and bucketPath agree even if midnight passes during the
    // upload: images/20240105/abc.jpg goes with thumbnails/20240105/t_abc.jpg.
    const QString day = Dates::format(Dates::now(), QStringLiteral("yyyyMMdd"));
    const QString imagePath = LoadImageFromURL::GetCachePathFromURL(artwork.imageUrl);
    const QString thumbnailPath = LoadImageFromURL::GetCachePathFromURL(artwork.thumbnailUrl);
    if (imagePath.isEmpty() || thumbnailPath.isEmpty() || !QFileInfo::exists(imagePath) ||
        !QFileInfo::exists(thumbnailPath)) {
        // Without its files the artwork can never be uploaded: kept as it is.
        Log::error(QStringLiteral("Artwork %1: its picture files are missing, not uploaded")
                       .arg(artwork.id),
                   Log::generation());
        return;
    }
    auto* storage = CloudStorageManager::instance();
    // The id is not in m_uploading yet; uploadFailed removes it without effect and schedules a
    // retry.
    if (!storage || !storage->isInitialized()) {
        uploadFailed(local, QStringLiteral("the file storage is not available"));
        return;
    }
    artwork.bucketPath = day;
    m_uploading.insert(artwork.id);
    QPointer<ArtworkStore> self(this);
    const QString thumbnailTarget = QStringLiteral("thumbnails/%1/t_%2.jpg").arg(day, artwork.id);
    auto failed = [self, local](const QString& error) {
        if (self)
            self->uploadFailed(local, error);
    };
    storage->UploadImage(
        imagePath, QStringLiteral("images/%1/%2.jpg").arg(day, artwork.id),
        [self, artwork, thumbnailPath, thumbnailTarget, failed](const QString& url) {
            // Looked up again, as this runs once the picture is up and the manager may have gone
            // by then.
            auto* files = CloudStorageManager::instance();
            if (!self || !files)
                return;
            Artwork withImage = artwork;
            withImage.imageUrl = url;
            files->UploadImage(
                thumbnailPath, thumbnailTarget,
                [self, withImage](const QString& thumbnailUrl) {
                    if (!self)
                        return;
                    Artwork done = withImage;
                    done.thumbnailUrl = thumbnailUrl;
                    self->uploaded(done);
                },
                failed);
        },
        failed);
}

void ArtworkStore::uploaded(const Artwork& artwork) {
    // Has to come before the retry at the end, which would return at once while this id is still
    // listed.
    m_uploading.remove(artwork.id);
    auto artworks = myArtworkList();
    const auto stored = std::find_if(artworks.begin(), artworks.end(),
                                     [&](const Artwork& entry) { return entry.id == artwork.id; });
    if (stored == artworks.end())
        return; // deleted from the gallery while its upload ran
    *stored = artwork;
    setMyArtworkList(artworks);
    if (auto* documents = DocumentStoreManager::instance())
        documents->AddArtworkToStoreAsync(artwork.id, artwork.ToDictionary());
    // An upload got through: others waiting may get through now too.
    retryPendingUploads(artwork.uid);
}

void ArtworkStore::uploadFailed(const Artwork& local, const QString& message) {
    Log::error(message, Log::generation());
    m_uploading.remove(local.id);
    scheduleRetry(local.uid);
}

void ArtworkStore::retryPendingUploads(const QString& uid) {
    if (uid.isEmpty() || !m_uploading.isEmpty())
        return;
    // The guard above is checked once, so this loop may start several uploads. It walks a copy of
    // the list, which is why entries can be moved from and the stored list rewritten meanwhile.
    // One local address is enough for hasLocalAddress, but both have to pass the data folder
    // check.
    for (auto& artwork : myArtworkList()) {
        if (artwork.uid == uid && !artwork.id.isEmpty() && hasLocalAddress(artwork) &&
            LoadImageFromURL::localFileInsideDataFolder(artwork.imageUrl).size() > 0 &&
            LoadImageFromURL::localFileInsideDataFolder(artwork.thumbnailUrl).size() > 0) {
            Log::info(QStringLiteral("Retrying the uploads of artwork ") + artwork.id,
                      Log::generation());
            upload(std::move(artwork));
        }
    }
}

// One wait serves all failures: three uploads failing together lead to a single retry after
// RETRY_SECONDS.
void ArtworkStore::scheduleRetry(const QString& uid) {
    if (m_retryScheduled || uid.isEmpty())
        return;
    m_retryScheduled = true;
    Engine::instance().startRoutine(this, RetryLater(uid));
}

// The uid is taken by value, since the coroutine goes on after the caller's reference has ended.
Routine ArtworkStore::RetryLater(QString uid) {
    co_await WaitSeconds{RETRY_SECONDS};
    // Cleared before the retry, so that an upload failing in it can schedule the next wait.
    m_retryScheduled = false;
    // The user may have changed during the wait; the artworks of the earlier one are then left for
    // that user's next sign-in.
    if (uid == signedInUid())
        retryPendingUploads(uid);
}

QString ArtworkStore::signedInUid() const {
    const auto* app = AppManager::instance();
    return app && app->userData ? app->userData->uid : QString();
}

} // namespace Tavelo
