// What a card's buttons lead to: the viewer on top of the gallery, likes,
// the settings dialog and deletion; and how cards follow what changes
// behind them (uploads that end, like counts).

#include "community/CloudStorageManager.h"
#include "community/DocumentStoreManager.h"
#include "core/AnalyticsManager.h"
#include "core/AppManager.h"
#include "core/UserData.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "screens/gallery/PopupImageInfo.h"
#include "screens/gallery/UIEditArtworkScreen.h"
#include "screens/gallery/UIMyArtScreen.h"
#include "ui/LoadImageFromURL.h"
#include "ui/PopupConfirm.h"

#include <QFile>
#include <QHash>
#include <QThreadPool>

namespace Tavelo {

namespace {

// OnImageClicked asks for a window of five artworks that begins two before the tapped one. A tap
// on index 7 passes 5 as the start, with the tapped artwork at place 2 of the window; a tap on
// index 0 passes -2, so the start can be negative.
constexpr int VIEWER_WINDOW = 5;
constexpr int VIEWER_POINT_TO = 2;
constexpr double UPLOAD_CHECK_SECONDS = 1;

// Removes the files on a worker thread; the task completes once they are gone.
Task<void> deleteFilesInBackground(QStringList paths) {
    Task<void> done;
    // The worker gets its own copies of the paths and of the task, because this function returns
    // at once. A file that cannot be removed is logged and the loop goes on, so completion means
    // that every path was tried.
    QThreadPool::globalInstance()->start([paths, done] {
        for (const QString& path : paths)
            if (QFile::exists(path) && !QFile::remove(path))
                Log::warning(QStringLiteral("Cannot delete ") + path, Log::ui());
        done.setResult();
    });
    return done;
}

} // namespace

void UIMyArtScreen::OnImageClicked(const Artwork& artwork, int at) {
    Q_UNUSED(artwork);
    Log::info(QStringLiteral("OnImageClicked: index=%1").arg(at), Log::ui());
    AppManager* app = AppManager::instance();
    // One viewer at a time: a second tap while it loads is not a second one.
    if (!app || m_viewerOpening || !m_inputEnabled)
        return;
    // Set before the load begins, so that taps during it are turned away. Once the viewer is up,
    // the disabled input takes over that role.
    m_viewerOpening = true;
    app->loadMyArtworkAsPreview(tabArtworkList(), at - VIEWER_POINT_TO, VIEWER_WINDOW,
                                VIEWER_POINT_TO);
    // The screen may be destroyed while the scene loads or while the viewer is open; the guarded
    // pointer is then null and the callbacks do nothing.
    const QPointer<UIMyArtScreen> self(this);
    app->LoadSceneAdditiveAsync(AppManager::EDIT_ARTWORK_SCREEN, [self] {
        if (!self)
            return;
        // Cleared before the viewer is looked up, so a load that yields no viewer still lets the
        // next tap open one.
        self->m_viewerOpening = false;
        auto* viewer = qobject_cast<UIEditArtworkScreen*>(
            SceneManager::instance().controller(AppManager::EDIT_ARTWORK_SCREEN));
        if (!viewer)
            return;
        // Input goes off only when there is a viewer, since its unloading is what turns input on
        // again.
        self->setInputEnabled(false);
        viewer->onSceneUnloaded.subscribe([self] {
            if (self)
                self->onEditArtworkScreenUnloaded();
        });
    });
    if (AnalyticsManager* analytics = AnalyticsManager::instance())
        analytics->LogSimpleEvent(AnalyticsManager::EVENT_NS_MYART_CLICK);
}

// Undoes the disabling done in OnImageClicked. An override has to restore input too, or later taps
// on cards are ignored.
void UIMyArtScreen::onEditArtworkScreenUnloaded() {
    setInputEnabled(true);
}

// The button clicked is the one of an artwork already liked, so the click takes the like away;
// OnFavOffClicked is the reverse.
void UIMyArtScreen::OnFavOnClicked(const Artwork& artwork) {
    Engine::instance().startRoutine(this, FavRoutine(artwork, false));
}

void UIMyArtScreen::OnFavOffClicked(const Artwork& artwork) {
    Engine::instance().startRoutine(this, FavRoutine(artwork, true));
}

// The card has already changed its mark; once the like is written its
// count is read again.
Routine UIMyArtScreen::FavRoutine(Artwork artwork, bool liked) {
    DocumentStoreManager* documents = DocumentStoreManager::instance();
    const QString uid = signedInUid();
    if (!documents || uid.isEmpty())
        co_return;
    const Task<void> written = liked ? documents->AddLikeToStoreAsync(uid, artwork.id)
                                     : documents->DeleteLikeFromStoreAsync(uid, artwork.id);
    co_await written;
    const QStringList ids{artwork.id};
    co_await ReadLikeCounts(ids);
}

Routine UIMyArtScreen::ReadLikeCounts(QStringList artworkIds) {
    DocumentStoreManager* documents = DocumentStoreManager::instance();
    if (!documents)
        co_return;
    const Task<QHash<QString, int>> counts = documents->GetLikeCountsAsync(artworkIds);
    co_await counts;
    if (counts.isFaulted()) {
        Log::warning(QStringLiteral("The like counts cannot be read: ") + counts.error(),
                     Log::ui());
        co_return;
    }
    // The cards are fetched after the wait, as the grid may have changed meanwhile. A card whose
    // id is not in the answer keeps the count it shows.
    const QHash<QString, int> found = counts.result();
    for (CardDiscover* card : cards())
        if (const auto count = found.find(card->artwork.id); count != found.end())
            card->setLikeCount(*count);
}

void UIMyArtScreen::OnInfoClicked(const Artwork& artwork) {
    Log::info(QStringLiteral("OnInfoClicked: artwork.id=") + artwork.id, Log::ui());
    OpenDialog<PopupImageInfo>(this, popupImageInfo, [&](PopupImageInfo& dialog) {
        dialog.Init(artwork.promptConfig.requestType, artwork, uiNotifications);
    });
}

void UIMyArtScreen::OnImageDeleted(CardDiscover* cardDiscover, const Artwork& artwork, int at) {
    Q_UNUSED(cardDiscover);
    Q_UNUSED(at);
    Log::info(QStringLiteral("OnImageDeleted: artwork.id=") + artwork.id, Log::ui());
    auto* confirm = OpenDialog<PopupConfirm>(this, popupConfirm, [&](PopupConfirm& dialog) {
        dialog.Init(QStringLiteral("Delete Artwork"), QStringLiteral("Delete this artwork id = ") +
                                                          artwork.id + QStringLiteral(" ?"));
    });
    // The artwork is captured by value because the user confirms long after the caller's reference
    // may have gone. Without a confirmation no deletion starts.
    confirm->onConfirm.subscribe(
        [this, artwork] { Engine::instance().startRoutine(this, ConfirmedDeletion(artwork)); });
}

Routine UIMyArtScreen::ConfirmedDeletion(Artwork artwork) {
    const Task<bool> deleted = DoDeleteImage(artwork);
    co_await deleted;
    // The grid is rebuilt only after a full deletion; when DoDeleteImage gives false the cards
    // stay as they are.
    if (!deleted.isFaulted() && deleted.result())
        ResetImageHolder();
}

// Returns at once with a task that DeleteRoutine completes through its own copy. Each way out of
// that routine has to set a result, or ConfirmedDeletion would wait forever.
Task<bool> UIMyArtScreen::DoDeleteImage(const Artwork& artwork) {
    Task<bool> done;
    Engine::instance().startRoutine(this, DeleteRoutine(artwork, done));
    return done;
}

// The document first: while the store cannot be reached nothing else is
// touched, so the artwork stays whole and can be deleted later.
Routine UIMyArtScreen::DeleteRoutine(Artwork artwork, Task<bool> done) {
    DocumentStoreManager* documents = DocumentStoreManager::instance();
    if (!documents) {
        done.setResult(false);
        co_return;
    }
    const Task<void> document = documents->DeleteArtworkFromStoreAsync(artwork.id);
    co_await document;
    if (document.isFaulted()) {
        uiNotifications->LaunchFailNotification(
            QStringLiteral("Delete Failed"),
            QStringLiteral("The artwork could not be deleted. Check your connection and try "
                           "again."));
        done.setResult(false);
        co_return;
    }
    // An artwork whose uploads never ended has no files in the storage.
    if (CloudStorageManager* storage = CloudStorageManager::instance();
        storage && !artwork.bucketPath.isEmpty()) {
        // For a bucketPath of "b" and an id of "a7" these are images/b/a7.jpg and
        // thumbnails/b/t_a7.jpg. Neither call is waited for, so their outcome does not affect the
        // result.
        storage->DeleteImage(QStringLiteral("images/") + artwork.bucketPath + u'/' + artwork.id +
                             QStringLiteral(".jpg"));
        storage->DeleteImage(QStringLiteral("thumbnails/") + artwork.bucketPath +
                             QStringLiteral("/t_") + artwork.id + QStringLiteral(".jpg"));
    }
    QStringList files;
    // What goes here are the cached copies on the device; an address without a cache path is
    // skipped.
    for (const QString& url : {artwork.imageUrl, artwork.thumbnailUrl})
        if (const QString path = LoadImageFromURL::GetCachePathFromURL(url); !path.isEmpty())
            files.append(path);
    const Task<void> filesGone = deleteFilesInBackground(files);
    co_await filesGone;
    if (AppManager* app = AppManager::instance()) {
        // The list is copied, filtered by id and set back as a whole. This comes before the result
        // is set, so whoever awaits the task finds the list without the artwork.
        std::vector<Artwork> list = app->myArtworkList();
        std::erase_if(list, [&](const Artwork& stored) { return stored.id == artwork.id; });
        app->setMyArtworkList(list);
    }
    done.setResult(true);
}

// Artworks kept on the device while their uploads wait carry a mark; once
// the store has their cloud addresses the card takes them and drops it.
Routine UIMyArtScreen::FollowUploads() {
    for (;;) {
        // The loop has no exit of its own and runs until the routine is stopped. Waiting first
        // means that the early continue below also costs a full second instead of spinning.
        co_await WaitSeconds{UPLOAD_CHECK_SECONDS};
        QList<CardDiscover*> waiting;
        for (CardDiscover* card : cards())
            if (card->waitingUpload())
                waiting.append(card);
        const AppManager* app = AppManager::instance();
        if (waiting.isEmpty() || !app)
            continue;
        QHash<QString, Artwork> stored;
        // Indexed by id for the lookups below; if two entries share an id, the later one is kept.
        for (Artwork& artwork : app->myArtworkList())
            stored.insert(artwork.id, std::move(artwork));
        QStringList uploaded;
        for (CardDiscover* card : waiting) {
            const auto now = stored.find(card->artwork.id);
            // A changed image address is the sign that the upload has ended. A card whose artwork
            // is no longer in the list, or still has the same address, is looked at again on the
            // next round.
            if (now != stored.end() && now->imageUrl != card->artwork.imageUrl) {
                card->setArtwork(*now);
                uploaded.append(now->id);
            }
        }
        // Started as a routine of its own so that a slow answer does not hold up the next check,
        // and under the grid's routines so that a rebuild stops it.
        if (!uploaded.isEmpty())
            Engine::instance().startRoutine(gridRoutines(), ReadLikeCounts(uploaded));
    }
}

} // namespace Tavelo
