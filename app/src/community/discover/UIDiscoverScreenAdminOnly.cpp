/*
 * Lets an administrator page through the artworks, jump to a page, change publish flags, delete a
 * selection and import a folder. Start checks the account first and connects the controls for an
 * administrator alone. A jump is remembered in m_jumpPage by the Go button, then carried out by
 * JumpToPage when the rebuilt grid asks for that page. Page work runs among the grid's routines,
 * while publishing and deleting run on the screen itself, apart from them. The selection lives in
 * the cards and is read from them when needed.
 */
#include "community/discover/UIDiscoverScreenAdminOnly.h"

#include "community/DocumentStoreManager.h"
#include "community/discover/CardDiscoverAdminOnly.h"
#include "core/AppManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "ui/PopupConfirm.h"

#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

namespace Tavelo {

namespace {

// The most documents the store gives in one query.
constexpr int MOST_PER_QUERY = 1000;

void importThroughTheApp(const QString& file, const std::function<void(const QString&)>& done) {
    AppManager* app = AppManager::instance();
    if (!app) {
        // The failure must go through done: the import routine waits for this call, and returning
        // without it would leave the batch hanging.
        done(QStringLiteral("the app is not ready"));
        return;
    }
    app->HandleLocalFile(file, done);
}

} // namespace

UIDiscoverScreenAdminOnly::UIDiscoverScreenAdminOnly(FolderImport::ImportFile importFile,
                                                     QObject* parent)
    : UIDiscoverScreen(parent)
    , inputCurrentPage(new UITextInput(this))
    , inputPageSize(new UITextInput(this))
    , buttonChangeCurrentPage(new UIButton(this))
    , buttonUpload(new UIButton(this))
    , buttonMultiDelete(new UIButton(this))
    , buttonStopImport(new UIButton(this))
    , folderImport(
          new FolderImport(importFile ? std::move(importFile) : importThroughTheApp, this)) {
    // A key of its own keeps this screen's scroll position apart from the feed's, which the base
    // constructor has just set.
    imageScrollSaver->ScrollViewOffsetKey = QStringLiteral("CurationScrollViewOffset");
    buttonChangeCurrentPage->setText(QStringLiteral("Go"));
    buttonUpload->setText(QStringLiteral("Import"));
    buttonStopImport->setText(QStringLiteral("Stop"));
    updateSelectionCount();
}

void UIDiscoverScreenAdminOnly::Start() {
    // Decided once per Start and before anything else, because updateEmptyState picks its texts by
    // it.
    m_allowed = signedInAsAdmin();
    emit allowedChanged();
    if (!m_allowed) {
        // The server refuses the rest to anyone else anyway.
        Log::warning(QStringLiteral("The curation screen is for administrators only"), Log::ui());
        // The base Start is skipped on this path, so the navigation bar and the empty state have
        // to be brought up by hand.
        bottomNavigation->Start();
        updateEmptyState(false);
        emptyState->setActive(true);
        return;
    }
    UIDiscoverScreen::Start();
    inputCurrentPage->setText(QString::number(currentPage));
    inputPageSize->setText(QString::number(pageSize));
    connect(buttonChangeCurrentPage, &UIButton::clicked, this,
            &UIDiscoverScreenAdminOnly::OnButtonChangeCurrentPage);
    connect(buttonUpload, &UIButton::clicked, this, &UIDiscoverScreenAdminOnly::OnButtonUpload);
    connect(buttonMultiDelete, &UIButton::clicked, this,
            &UIDiscoverScreenAdminOnly::OnButtonMultiDelete);
    connect(buttonStopImport, &UIButton::clicked, folderImport, &FolderImport::stop);
    // Cards that leave the grid take their selection with them, so the count is made again
    // whenever the cards change.
    connect(this, &UIMyArtScreen::cardsChanged, this,
            &UIDiscoverScreenAdminOnly::updateSelectionCount);
}

CardDiscover* UIDiscoverScreenAdminOnly::makeCard() {
    // The selection loops cast each card to this type and pass over those that are not of it, so a
    // card made otherwise could not be selected for deletion.
    return new CardDiscoverAdminOnly(cardTemplateWidth, imageHolder);
}

void UIDiscoverScreenAdminOnly::SetDisplayArtworkList(int page, int size) {
    inputCurrentPage->setText(QString::number(page));
    // Page 0 needs no walk, as the store starts over there by itself. Any page other than the
    // remembered one continues from the cursor as in the feed.
    if (m_jumpPage == page && page > 0)
        Engine::instance().startRoutine(gridRoutines(), JumpToPage(page, size));
    else
        UIDiscoverScreen::SetDisplayArtworkList(page, size);
}

// The documents before the page are fetched (as few queries as the store
// allows) only to move the store's cursor to where the page begins.
Routine UIDiscoverScreenAdminOnly::JumpToPage(int page, int size) {
    DocumentStoreManager* documents = DocumentStoreManager::instance();
    if (!documents) {
        pageNotFetched(page, QStringLiteral("the document store is missing"));
        co_return;
    }
    // Widened before multiplying, since page 3000000 at size 1000 is more than an int holds. For
    // page 30 at size 50, 1500 documents lie before it, fetched as one query of 1000 and one of
    // 500.
    qint64 before = qint64(page) * size;
    for (bool first = true; before > 0; first = false) {
        const int count = int(std::min<qint64>(before, MOST_PER_QUERY));
        // Page 0 makes the store start over and 1 makes it continue after its cursor; the size may
        // differ from query to query because the place is kept by the cursor, not by a page
        // number.
        const Task<std::vector<CloudDocument>> skipped =
            documents->FetchArtworkByUid(signedInUid(), false, false, first ? 0 : 1, count);
        co_await skipped;
        if (skipped.isFaulted()) {
            // The jump is made again when the page is asked for again.
            pageNotFetched(page, skipped.error());
            co_return;
        }
        // Fewer documents than asked for means the store ran out: with 120 artworks, page 3 at
        // size 50 wants 150 skipped and gets 120. The page is then shown empty and does not count
        // as failed, so no retry is offered.
        if (int(skipped.result().size()) < count) {
            Log::info(QStringLiteral("Page %1 lies past the last artwork").arg(page), Log::ui());
            m_jumpPage.reset();
            displayArtworkList.clear();
            networkPending = false;
            co_return;
        }
        before -= count;
    }
    // Forgotten before the fetch, because the cursor now stands where the page begins. Should
    // FetchPage fail, the retry goes on from there, whereas a second walk would fetch all the
    // earlier documents again.
    m_jumpPage.reset();
    co_await FetchPage(page, size);
}

void UIDiscoverScreenAdminOnly::OnButtonChangeCurrentPage() {
    bool parsed = false;
    const int size = inputPageSize->text().trimmed().toInt(&parsed);
    // A size must fit one query. A bad one is replaced by the size in use and the jump goes on,
    // while a bad page number below ends the whole request; a good size is kept even then.
    if (parsed && size > 0 && size <= MOST_PER_QUERY)
        pageSize = size;
    else
        inputPageSize->setText(QString::number(pageSize));
    const int page = inputCurrentPage->text().trimmed().toInt(&parsed);
    if (!parsed || page < 0) {
        inputCurrentPage->setText(QString::number(currentPage));
        return;
    }
    Log::info(QStringLiteral("OnButtonChangeCurrentPage page=%1 size=%2").arg(page).arg(pageSize),
              Log::ui());
    // Set before the rebuild, so that SetDisplayArtworkList finds it when the page is asked for.
    m_jumpPage = page;
    // The rebuild's page routine starts once the likes are read, with the
    // page set here.
    ResetImageHolder();
    currentPage = page;
}

void UIDiscoverScreenAdminOnly::OnImageClicked(const Artwork& artwork, int at) {
    Q_UNUSED(artwork);
    Log::info(QStringLiteral("UIDiscoverScreenAdminOnly OnImageClicked: index=%1").arg(at),
              Log::ui());
    updateSelectionCount();
}

void UIDiscoverScreenAdminOnly::OnFavOnClicked(const Artwork& artwork) {
    // The mark was on when tapped, so the artwork is to be unpublished; OnFavOffClicked is the
    // opposite case.
    Engine::instance().startRoutine(this, PublishRoutine(artwork, false));
}

void UIDiscoverScreenAdminOnly::OnFavOffClicked(const Artwork& artwork) {
    Engine::instance().startRoutine(this, PublishRoutine(artwork, true));
}

// The card has already turned its mark; a write the store refused turns it
// back, so the mark never claims what the store does not hold.
Routine UIDiscoverScreenAdminOnly::PublishRoutine(Artwork artwork, bool publish) {
    // The artwork comes in by value because the routine goes on after the click handler has
    // returned and its reference may be gone.
    DocumentStoreManager* documents = DocumentStoreManager::instance();
    const Task<void> written =
        documents ? documents->SetPublishToStoreAsync(artwork.id, publish)
                  : Task<void>::fromError(QStringLiteral("the document store is missing"));
    co_await written;
    if (!written.isFaulted())
        co_return;
    // Cards are looked up by id after the wait, since the grid may have been rebuilt meanwhile; if
    // the artwork has no card now, only the notification remains.
    for (CardDiscover* card : cards())
        if (card->artwork.id == artwork.id) {
            // On these cards isFav carries the publish mark, and the opposite of what was asked
            // for is the state before the tap.
            card->isFav = !publish;
            card->UpdateUI();
        }
    uiNotifications->LaunchFailNotification(
        publish ? QStringLiteral("Publish Failed") : QStringLiteral("Unpublish Failed"),
        QStringLiteral("The artwork could not be changed. Check your connection and try again."));
}

void UIDiscoverScreenAdminOnly::OnButtonMultiDelete() {
    std::vector<Artwork> selected;
    for (CardDiscover* card : cards())
        if (const auto* curated = qobject_cast<CardDiscoverAdminOnly*>(card);
            curated && curated->isSelcted)
            selected.push_back(curated->artwork);
    // With nothing selected, the button just reloads the grid.
    if (selected.empty()) {
        ResetImageHolder();
        return;
    }
    // Others' artworks go from the cloud for good: one question first.
    auto* confirm = OpenDialog<PopupConfirm>(this, popupConfirm, [&](PopupConfirm& dialog) {
        dialog.Init(
            QStringLiteral("Delete Artworks"),
            QStringLiteral("Delete the %1 selected artworks for everyone?").arg(selected.size()));
    });
    // The list is captured by value, as the local one is gone when the user answers. It also fixes
    // the choice: what is deleted is what was selected when the dialog opened.
    confirm->onConfirm.subscribe(
        [this, selected] { Engine::instance().startRoutine(this, MultiDeleteRoutine(selected)); });
}

// One after the other; a deletion that fails has told the user and leaves
// that artwork whole, the others still go.
Routine UIDiscoverScreenAdminOnly::MultiDeleteRoutine(std::vector<Artwork> artworks) {
    for (const Artwork& artwork : artworks) {
        Log::info(QStringLiteral("OnButtonMultiDelete artwork id=") + artwork.id, Log::ui());
        const Task<bool> deleted = DoDeleteImage(artwork);
        // Waiting here keeps one deletion under way at a time.
        co_await deleted;
    }
    // Rebuilt once after the last deletion, which also clears the selection along with the old
    // cards.
    ResetImageHolder();
}

void UIDiscoverScreenAdminOnly::updateSelectionCount() {
    // Counted afresh from the cards rather than kept as a running number, so it cannot drift when
    // cards are replaced.
    qsizetype selected = 0;
    for (CardDiscover* card : cards())
        if (const auto* curated = qobject_cast<CardDiscoverAdminOnly*>(card);
            curated && curated->isSelcted)
            ++selected;
    buttonMultiDelete->setText(QStringLiteral("Delete selected (%1)").arg(selected));
}

void UIDiscoverScreenAdminOnly::OnButtonUpload() {
    UploadLocalFiles(FolderImport::filesOf(importFolder()));
}

void UIDiscoverScreenAdminOnly::UploadLocalFiles(const QStringList& files) {
    // The folder is read once more through start(), which reports either that it cannot be read
    // or, for an empty one, "Imported 0 of 0."
    if (files.isEmpty()) {
        // Says why nothing happens: a missing folder, or an empty one.
        folderImport->start(importFolder());
        return;
    }
    folderImport->startFiles(files);
}

QString UIDiscoverScreenAdminOnly::importFolder() const {
    // Until a folder has been saved, the platform's pictures folder is the answer.
    return PreferenceStore::instance().getString(
        KEY_IMPORT_FOLDER, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}

void UIDiscoverScreenAdminOnly::setImportFolder(const QString& folder) {
    // Compared with the folder in effect, so choosing the default one while nothing is saved
    // writes nothing and sends no signal.
    if (folder == importFolder())
        return;
    PreferenceStore::instance().setString(KEY_IMPORT_FOLDER, folder);
    PreferenceStore::instance().save();
    emit importFolderChanged();
}

void UIDiscoverScreenAdminOnly::chooseImportFolder(const QUrl& folder) {
    // The import works on file paths, so a URL that names no local file is ignored and the former
    // folder stays.
    if (folder.isLocalFile())
        setImportFolder(folder.toLocalFile());
}

void UIDiscoverScreenAdminOnly::updateEmptyState(bool likesFailed) {
    // Calls My Art's version directly, passing over the feed's, whose wording about published and
    // liked pictures does not fit here.
    UIMyArtScreen::updateEmptyState(likesFailed);
    buttonFirstPicture->setVisible(false);
    // The missing permission comes before the likes: its text is shown even if likesFailed is
    // true. For an administrator, My Art's text stays when the likes could not be read.
    if (!m_allowed) {
        textEmptyTitle->setText(QStringLiteral("Curation is for administrators"));
        textEmptyMessage->setText(
            QStringLiteral("Sign in with an administrator's account to curate the feed."));
    } else if (!likesFailed) {
        textEmptyTitle->setText(QStringLiteral("No artworks on this page"));
        textEmptyMessage->setText(QStringLiteral(
            "Nobody has made an artwork yet, or the page lies past the last one. Go to page 0 "
            "or import a folder of pictures."));
    }
}

} // namespace Tavelo
