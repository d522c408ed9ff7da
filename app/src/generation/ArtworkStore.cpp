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
    _loginListener = AuthManager::onSignedIn.subscribe([self](const UserData& user) {
        const QString uid = user.uid;
        Engine::post([self, uid] {
            if (self)
                self->retryPendingUploads(uid);
        });
    });
}

ArtworkStore::~ArtworkStore() {
    AuthManager::onSignedIn.unsubscribe(_loginListener);
}

ArtworkStore* ArtworkStore::instance() {
    return s_instance;
}

std::vector<Artwork> ArtworkStore::myArtworkList() {
    auto& prefs = PreferenceStore::instance();
    const QString text = prefs.getString(QLatin1String(KEY_ARTWORK_LIST));
    if (text.isEmpty())
        return {};
    if (text == _parsedText)
        return _parsedList;
    auto artworks = artworkListFromJsonText(text.toStdString());
    if (!artworks) {
        Log::warning(QStringLiteral("artworkList cannot be read (%1); it is kept under %2 and "
                                    "the list starts empty")
                         .arg(artworks.message(), QLatin1String(KEY_UNREADABLE_ARTWORK_LIST)),
                     Log::generation());
        prefs.setString(QLatin1String(KEY_UNREADABLE_ARTWORK_LIST), text);
        prefs.deleteKey(QLatin1String(KEY_ARTWORK_LIST));
        prefs.save();
        return {};
    }
    _parsedText = text;
    _parsedList = std::move(artworks).value();
    return _parsedList;
}

void ArtworkStore::setMyArtworkList(const std::vector<Artwork>& artworks) {
    auto& prefs = PreferenceStore::instance();
    _parsedText = QString::fromStdString(artworkListToJsonText(artworks));
    _parsedList = artworks;
    prefs.setString(QLatin1String(KEY_ARTWORK_LIST), _parsedText);
    prefs.save();
}

std::optional<ArtworkStore::OwnFiles>
ArtworkStore::AddMyArtwork(const QString& id, QString image_url, QString thumbnail_url, int width,
                           int height, int seed, const PromptConfig& promptConfig, bool publish) {
    const QString imagePath = dataFile(id + QStringLiteral(".jpg"));
    const QString thumbnailPath = dataFile(QStringLiteral("t_") + id + QStringLiteral(".jpg"));
    if (!DataFolder::copy(withoutFilePrefix(image_url), imagePath) ||
        !DataFolder::copy(withoutFilePrefix(thumbnail_url), thumbnailPath))
        return std::nullopt;
    const auto* app = AppManager::instance();
    const UserData* user = app ? app->userData.get() : nullptr;
    const OwnFiles own{FILE_PREFIX + imagePath, FILE_PREFIX + thumbnailPath};
    UploadToCloudStorageAndSaveToStore(
        Artwork(id, user ? user->uid : QStringLiteral(""),
                user ? user->username : QStringLiteral(""), Dates::now(), width, height,
                QStringLiteral(""), own.imageUrl, own.thumbnailUrl, seed, promptConfig, publish));
    return own;
}

void ArtworkStore::UploadToCloudStorageAndSaveToStore(Artwork artwork) {
    upload(std::move(artwork), false);
}

void ArtworkStore::upload(Artwork artwork, bool isRetry) {
    const Artwork local = artwork;
    const QString day = Dates::format(Dates::now(), QStringLiteral("yyyyMMdd"));
    const QString imagePath = LoadImageFromURL::GetCachePathFromURL(artwork.imageUrl);
    const QString thumbnailPath = LoadImageFromURL::GetCachePathFromURL(artwork.thumbnailUrl);
    if (imagePath.isEmpty() || thumbnailPath.isEmpty() || !QFileInfo::exists(imagePath) ||
        !QFileInfo::exists(thumbnailPath)) {
        // Without its files the artwork can never be uploaded: kept as it is.
        Log::error(QStringLiteral("Artwork %1: its picture files are missing, not uploaded")
                       .arg(artwork.id),
                   Log::generation());
        if (!isRetry)
            uploaded(local, isRetry);
        return;
    }
    auto* storage = CloudStorageManager::instance();
    if (!storage || !storage->isInitialized()) {
        uploadFailed(local, QStringLiteral("the file storage is not available"), isRetry);
        return;
    }
    artwork.bucketPath = day;
    _uploading.insert(artwork.id);
    QPointer<ArtworkStore> self(this);
    const QString thumbnailTarget = QStringLiteral("thumbnails/%1/t_%2.jpg").arg(day, artwork.id);
    auto failed = [self, local, isRetry](const QString& error) {
        if (self)
            self->uploadFailed(local, error, isRetry);
    };
    storage->UploadImage(
        imagePath, QStringLiteral("images/%1/%2.jpg").arg(day, artwork.id),
        [self, artwork, thumbnailPath, thumbnailTarget, failed, isRetry](const QString& url) {
            auto* files = CloudStorageManager::instance();
            if (!self || !files)
                return;
            Artwork withImage = artwork;
            withImage.imageUrl = url;
            files->UploadImage(
                thumbnailPath, thumbnailTarget,
                [self, withImage, isRetry](const QString& thumbnailUrl) {
                    if (!self)
                        return;
                    Artwork done = withImage;
                    done.thumbnailUrl = thumbnailUrl;
                    self->uploaded(done, isRetry);
                },
                failed);
        },
        failed);
}

void ArtworkStore::uploaded(const Artwork& artwork, bool isRetry) {
    _uploading.remove(artwork.id);
    auto artworks = myArtworkList();
    const auto stored = std::find_if(artworks.begin(), artworks.end(),
                                     [&](const Artwork& entry) { return entry.id == artwork.id; });
    if (stored != artworks.end())
        *stored = artwork;
    else if (isRetry)
        return; // deleted from the gallery while its upload ran
    else
        artworks.push_back(artwork);
    setMyArtworkList(artworks);
    if (hasLocalAddress(artwork))
        return;
    if (auto* documents = DocumentStoreManager::instance())
        documents->AddArtworkToStoreAsync(artwork.id, artwork.ToDictionary());
    // An upload got through: others waiting may get through now too.
    retryPendingUploads(artwork.uid);
}

void ArtworkStore::uploadFailed(const Artwork& local, const QString& message, bool isRetry) {
    Log::error(message, Log::generation());
    _uploading.remove(local.id);
    if (!isRetry) {
        auto artworks = myArtworkList();
        artworks.push_back(local);
        setMyArtworkList(artworks);
    }
    scheduleRetry(local.uid);
}

void ArtworkStore::retryPendingUploads(const QString& uid) {
    if (uid.isEmpty() || !_uploading.isEmpty())
        return;
    for (auto& artwork : myArtworkList()) {
        if (artwork.uid == uid && !artwork.id.isEmpty() && hasLocalAddress(artwork) &&
            LoadImageFromURL::localFileInsideDataFolder(artwork.imageUrl).size() > 0 &&
            LoadImageFromURL::localFileInsideDataFolder(artwork.thumbnailUrl).size() > 0) {
            Log::info(QStringLiteral("Retrying the uploads of artwork ") + artwork.id,
                      Log::generation());
            upload(std::move(artwork), true);
        }
    }
}

void ArtworkStore::scheduleRetry(const QString& uid) {
    if (_retryScheduled || uid.isEmpty())
        return;
    _retryScheduled = true;
    Engine::instance().startRoutine(this, RetryLater(uid));
}

Routine ArtworkStore::RetryLater(QString uid) {
    co_await WaitSeconds{RETRY_SECONDS};
    _retryScheduled = false;
    if (uid == signedInUid())
        retryPendingUploads(uid);
}

QString ArtworkStore::signedInUid() const {
    const auto* app = AppManager::instance();
    return app && app->userData ? app->userData->uid : QString();
}

} // namespace Tavelo
