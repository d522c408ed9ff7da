/*
 * Fills the inherited grid from the document store, one page at a time. SetDisplayArtworkList
 * starts FetchPage, which turns documents into artworks, appends them to artworkList and leaves
 * the page in displayArtworkList. Success and failure both end by clearing networkPending, after
 * the page's data is in place. A failed page also sets m_pageFailed and steps currentPage back,
 * and PopulateImages then turns the show-more button into a retry.
 */
#include "community/discover/UIDiscoverScreen.h"

#include "community/DocumentStoreManager.h"
#include "core/AppManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/cloud/CloudPlatform.h"

#include <algorithm>

namespace Tavelo {

namespace {

void newestFirst(std::vector<Artwork>& list) {
    // A stable sort keeps the store's order among artworks with equal dates.
    std::stable_sort(list.begin(), list.end(), [](const Artwork& a, const Artwork& b) {
        return a.create_date > b.create_date;
    });
}

} // namespace

bool UIDiscoverScreen::signedInAsAdmin() {
    // With no cloud platform, or nobody signed in, the answer is simply no.
    if (!CloudPlatform::exists())
        return false;
    const CloudUserPtr user = CloudPlatform::instance().auth().currentUser();
    return user && user->admin;
}

UIDiscoverScreen::UIDiscoverScreen(QObject* parent)
    : UIMyArtScreen(parent)
    , AdminButton(new UIButton(this)) {
    AdminButton->setText(QStringLiteral("Curate"));
    AdminButton->setVisible(false);
    // The feed keeps its own place, and changes with everyone's artworks, not
    // with the user's own.
    imageScrollSaver->isResetOnAddMyArtwork = false;
    imageScrollSaver->ScrollViewOffsetKey = QStringLiteral("DiscoverScrollViewOffset");
}

void UIDiscoverScreen::SetupButtons() {
    UIMyArtScreen::SetupButtons();
    AdminButton->setVisible(signedInAsAdmin());
    connect(AdminButton, &UIButton::clicked, this, &UIDiscoverScreen::OnAdminButton);
}

void UIDiscoverScreen::OnAdminButton() {
    AppManager* app = AppManager::instance();
    // Asked again at the click, because the account may have changed since SetupButtons showed the
    // button.
    if (!app || !signedInAsAdmin())
        return;
    Log::info(QStringLiteral("OnAdminButton"), Log::ui());
    if (app->SetState(AppManager::State::BROWSING))
        app->LoadScene(ADMIN_SCREEN);
}

void UIDiscoverScreen::ResetImageHolder() {
    // Emptied before the base rebuilds the grid, since FetchPage appends and never replaces.
    artworkList.clear();
    UIMyArtScreen::ResetImageHolder();
}

void UIDiscoverScreen::SetDisplayArtworkList(int currnetPage, int size) {
    Engine::instance().startRoutine(gridRoutines(), FetchPage(currnetPage, size));
}

Routine UIDiscoverScreen::FetchPage(int page, int size) {
    DocumentStoreManager* documents = DocumentStoreManager::instance();
    // A missing store becomes a task that has already failed, so both kinds of failure take the
    // one error branch below.
    Task<std::vector<CloudDocument>> fetched =
        documents
            ? documents->FetchArtworkByUid(signedInUid(), false, showsOnlyPublished(), page, size)
            : Task<std::vector<CloudDocument>>::fromError(
                  QStringLiteral("the document store is missing"));
    co_await fetched;
    if (fetched.isFaulted()) {
        pageNotFetched(page, fetched.error());
        co_return;
    }
    std::vector<Artwork> pageArtworks;
    for (const CloudDocument& document : fetched.result()) {
        // A document that does not convert costs only itself: a page of 20 with one such document
        // still gives 19 artworks.
        Outcome<Artwork> artwork = Artwork::fromDictionary(document.id, document.fields);
        if (artwork)
            pageArtworks.push_back(std::move(artwork).value());
        else
            Log::warning(QStringLiteral("The feed skips the document ") + document.id +
                             QStringLiteral(": ") + artwork.message(),
                         Log::ui());
    }
    newestFirst(pageArtworks);
    // Likes are filtered after the fetch, so the cursor has moved by the whole page: if 3 of 20
    // are liked, 3 cards appear and the next page starts after the twentieth document.
    if (currentTab == Tab::LIKE)
        std::erase_if(pageArtworks, [this](const Artwork& artwork) {
            return !likedArtwork.contains(artwork.id);
        });
    // Copied here first, because the move into displayArtworkList below leaves pageArtworks
    // without its contents.
    artworkList.insert(artworkList.end(), pageArtworks.begin(), pageArtworks.end());
    Log::info(QStringLiteral("artworkList count=%1").arg(artworkList.size()), Log::ui());
    displayArtworkList = std::move(pageArtworks);
    networkPending = false;
}

// The store's cursor only moves on a page that arrived, so asking for the
// same page again continues where the feed stands.
void UIDiscoverScreen::pageNotFetched(int page, const QString& error) {
    Log::error(QStringLiteral("The feed page %1 cannot be read: ").arg(page) + error, Log::ui());
    displayArtworkList.clear();
    // A failure on page 3 leaves 2 here, and one on page 0 leaves -1, so going on by one asks for
    // the failed page again.
    currentPage = page - 1;
    m_pageFailed = true;
    networkPending = false;
}

Routine UIDiscoverScreen::PopulateImages(int page, int size) {
    // Cleared before the base routine and read after it has ended, so the flag speaks of this page
    // alone.
    m_pageFailed = false;
    co_await UIMyArtScreen::PopulateImages(page, size);
    if (UIButton* more = showMoreButton(); more && m_pageFailed)
        more->setText(RETRY_TEXT);
}

std::vector<Artwork> UIDiscoverScreen::tabArtworkList() const {
    // Needs no filter for the likes tab, as FetchPage has already dropped what is not liked.
    return artworkList;
}

void UIDiscoverScreen::updateEmptyState(bool likesFailed) {
    // The base sets its texts first; when the likes could not be read they stay, otherwise the
    // feed's own wording replaces them.
    UIMyArtScreen::updateEmptyState(likesFailed);
    if (likesFailed)
        return;
    if (currentTab == Tab::LIKE) {
        textEmptyTitle->setText(QStringLiteral("No liked artworks in the feed yet"));
        textEmptyMessage->setText(
            QStringLiteral("Tap the heart on a picture in the feed to keep it here."));
    } else {
        textEmptyTitle->setText(QStringLiteral("Nothing published yet"));
        textEmptyMessage->setText(QStringLiteral(
            "Discover shows the pictures everyone publishes, newest first. Publish one of "
            "yours to be the first."));
    }
}

} // namespace Tavelo
