#include "community/discover/UIDiscoverScreen.h"

#include "community/DocumentStoreManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/cloud/CloudPlatform.h"

#include <algorithm>

namespace Tavelo {

namespace {

bool signedInAsAdmin() {
    if (!CloudPlatform::exists())
        return false;
    const CloudUserPtr user = CloudPlatform::instance().auth().currentUser();
    return user && user->admin;
}

void newestFirst(std::vector<Artwork>& list) {
    std::stable_sort(list.begin(), list.end(), [](const Artwork& a, const Artwork& b) {
        return a.create_date > b.create_date;
    });
}

} // namespace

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
    Log::info(QStringLiteral("OnAdminButton: the curation screen is not available"), Log::ui());
}

void UIDiscoverScreen::ResetImageHolder() {
    artworkList.clear();
    UIMyArtScreen::ResetImageHolder();
}

void UIDiscoverScreen::SetDisplayArtworkList(int currnetPage, int size) {
    Engine::instance().startRoutine(gridRoutines(), FetchPage(currnetPage, size));
}

Routine UIDiscoverScreen::FetchPage(int page, int size) {
    DocumentStoreManager* documents = DocumentStoreManager::instance();
    Task<std::vector<CloudDocument>> fetched =
        documents ? documents->FetchArtworkByUid(signedInUid(), false, true, page, size)
                  : Task<std::vector<CloudDocument>>::fromError(
                        QStringLiteral("the document store is missing"));
    co_await fetched;
    if (fetched.isFaulted()) {
        Log::error(QStringLiteral("The feed page %1 cannot be read: ").arg(page) + fetched.error(),
                   Log::ui());
        // Nothing is placed and the same page is asked for again next time:
        // the store's cursor only moves on a page that arrived.
        displayArtworkList.clear();
        currentPage = page - 1;
        m_pageFailed = true;
        networkPending = false;
        co_return;
    }
    std::vector<Artwork> pageArtworks;
    for (const CloudDocument& document : fetched.result()) {
        Outcome<Artwork> artwork = Artwork::fromDictionary(document.id, document.fields);
        if (artwork)
            pageArtworks.push_back(std::move(artwork).value());
        else
            Log::warning(QStringLiteral("The feed skips the document ") + document.id +
                             QStringLiteral(": ") + artwork.message(),
                         Log::ui());
    }
    newestFirst(pageArtworks);
    if (currentTab == Tab::LIKE)
        std::erase_if(pageArtworks, [this](const Artwork& artwork) {
            return !likedArtwork.contains(artwork.id);
        });
    artworkList.insert(artworkList.end(), pageArtworks.begin(), pageArtworks.end());
    Log::info(QStringLiteral("artworkList count=%1").arg(artworkList.size()), Log::ui());
    displayArtworkList = std::move(pageArtworks);
    networkPending = false;
}

Routine UIDiscoverScreen::PopulateImages(int page, int size) {
    m_pageFailed = false;
    co_await UIMyArtScreen::PopulateImages(page, size);
    if (UIButton* more = showMoreButton(); more && m_pageFailed)
        more->setText(RETRY_TEXT);
}

std::vector<Artwork> UIDiscoverScreen::tabArtworkList() const {
    return artworkList;
}

void UIDiscoverScreen::updateEmptyState(bool likesFailed) {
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
