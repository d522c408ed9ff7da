/*
 * Lays the stored artworks out as cards in centred columns, page by page, for a tab of all
 * artworks and a tab of liked ones. ResetImageHolder clears the grid and starts ResetRoutine,
 * which fetches the likes and goes on to PopulateImages. That places the page's cards and puts a
 * show-more button below them; ShowMoreRecords later adds the next page to the same columns. These
 * steps share colMaxY, the y where the next card of a column goes, and y runs downward as negative
 * numbers. Grid routines are owned by m_gridRoutines, so a rebuild can stop them together.
 */
#include "screens/gallery/UIMyArtScreen.h"

#include "community/DocumentStoreManager.h"
#include "core/AppManager.h"
#include "core/SceneStart.h"
#include "core/UserData.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "screens/gallery/MasonryColumns.h"
#include "screens/jobs/JobsBarEntry.h"

#include <algorithm>
#include <cmath>

namespace Tavelo {

namespace {

Task<QStringList> likedArtworksOf(const QString& uid) {
    DocumentStoreManager* documents = DocumentStoreManager::instance();
    // A task that has already failed, so ResetRoutine handles a missing account and a failed fetch
    // in the same isFaulted branch.
    if (!documents || uid.isEmpty())
        return Task<QStringList>::fromError(
            QStringLiteral("nobody is signed in or the document store is missing"));
    return documents->GetLikedArtworksForUserAsync(uid);
}

// Every move changes the state first and goes on only when that succeeds.
void navigate(AppManager::State state, const QString& scene) {
    AppManager* app = AppManager::instance();
    if (app && app->SetState(state))
        app->LoadScene(scene);
}

} // namespace

UIMyArtScreen::UIMyArtScreen(QObject* parent)
    : QObject(parent)
    , bottomNavigation(new BottomNagivation(this))
    , MainContentScrollView(new UIScrollView(this))
    , imageHolder(new QObject(this))
    , imageScrollSaver(new ScrollSaver(this))
    , uiNotifications(new UINotifications(this))
    , emptyState(new UIView(this))
    , textEmptyTitle(new UILabel(this))
    , textEmptyMessage(new UILabel(this))
    , buttonFirstPicture(new UIButton(this))
    , m_gridRoutines(new QObject(this)) {
    // A button's place in these lists is used as its Tab value by UpdateTabsUI and OnInactiveTab,
    // so the order here must match that enum.
    for (const QString& name : {QStringLiteral("All"), QStringLiteral("Liked")}) {
        auto* active = new UIButton(this);
        auto* inactive = new UIButton(this);
        active->setText(name);
        inactive->setText(name);
        ActiveTabs.append(active);
        InactiveTabs.append(inactive);
    }
    emptyState->setActive(false);
    buttonFirstPicture->setText(QStringLiteral("Make a picture"));
    imageScrollSaver->scrollRect = MainContentScrollView;
    imageScrollSaver->isResetOnAddMyArtwork = true;
    // Counts all stored artworks whichever tab is showing, so a like given or taken back does not
    // look like a new artwork to the scroll saver.
    imageScrollSaver->artworkCount = [] {
        const AppManager* app = AppManager::instance();
        return app ? int(app->myArtworkList().size()) : 0;
    };
    whenSceneStarts(this, [this] { Start(); });
}

// The saver and the scroll view are children of this object and are deleted after this body has
// run, so the position can still be read here.
UIMyArtScreen::~UIMyArtScreen() {
    // Leaving the screen remembers where it was scrolled to.
    imageScrollSaver->setEnabled(false);
}

void UIMyArtScreen::Start() {
    // ResetImageHolder works out the columns from these copies, so they are set before it is
    // called.
    imageHolderWidth = float(m_holderArea.width());
    imageHolderHeight = float(m_holderArea.height());
    SetupButtons();
    ResetImageHolder();
    UpdateTabsUI();
    imageScrollSaver->setEnabled(true);
    Engine::instance().startRoutine(this, FollowUploads());
}

void UIMyArtScreen::SetupButtons() {
    bottomNavigation->Start();
    attachJobsSheet(bottomNavigation);
    for (int tab = 0; tab < InactiveTabs.size(); ++tab)
        connect(InactiveTabs[tab], &UIButton::clicked, this, [this, tab] { OnInactiveTab(tab); });
    connect(buttonFirstPicture, &UIButton::clicked, this, &UIMyArtScreen::OnGenerateButton);
}

void UIMyArtScreen::setHolderArea(const QSizeF& area) {
    // A layout not laid out yet reports no area.
    if (area.isEmpty() || std::exchange(m_holderArea, area) == area)
        return;
    // Stands in for the visible height until setViewport reports it.
    m_viewportHeight = area.height();
    emit holderAreaChanged();
}

void UIMyArtScreen::UpdateTabsUI() {
    for (int tab = 0; tab < ActiveTabs.size(); ++tab) {
        ActiveTabs[tab]->setVisible(tab == int(currentTab));
        InactiveTabs[tab]->setVisible(tab != int(currentTab));
    }
}

void UIMyArtScreen::OnInactiveTab(int tab) {
    currentTab = Tab(tab);
    UpdateTabsUI();
    // The old offset belongs to the other tab's list, so the view and the stored value both go to
    // the top before the grid is rebuilt.
    imageScrollSaver->Reset();
    ResetImageHolder();
}

// Highest means the column that ends nearest the top, which is the shortest one.
int UIMyArtScreen::GetHighestColumn(const std::vector<float>& columns) {
    return MasonryColumns::shortestColumn(columns);
}

int UIMyArtScreen::GetLowestColumn(const std::vector<float>& columns) {
    return MasonryColumns::longestColumn(columns);
}

QList<CardDiscover*> UIMyArtScreen::cards() const {
    // The holder's direct children are the record of what is in the grid. No second list is kept,
    // so taking a card's parent away removes it from here.
    return imageHolder->findChildren<CardDiscover*>(QString(), Qt::FindDirectChildrenOnly);
}

UIButton* UIMyArtScreen::showMoreButton() const {
    return imageHolder->findChild<UIButton*>(SHOW_MORE_NAME, Qt::FindDirectChildrenOnly);
}

QPointF UIMyArtScreen::showMorePosition() const {
    const UIButton* button = showMoreButton();
    return button ? button->property("position").toPointF() : QPointF();
}

// Later, not at once: the layout lets go of them first, and a tap handler
// of the show-more button may be what is running.
void UIMyArtScreen::deleteHolderChildren() {
    // A copy, because setParent(nullptr) takes entries out of the holder's own child list while
    // the loop runs.
    const QObjectList children = imageHolder->children();
    for (QObject* child : children) {
        if (auto* card = qobject_cast<CardDiscover*>(child))
            card->setNearness(CardDiscover::Nearness::Off);
        // Detached at once, so cards() and showMoreButton() stop finding it although it lives on
        // until the event loop deletes it.
        child->setParent(nullptr);
        child->deleteLater();
    }
    emit cardsChanged();
    emit showMoreChanged();
}

// bottom is a positive distance from the top, unlike the negative card positions. The holder just
// grows here; ResetImageHolder is what sets it back.
void UIMyArtScreen::growHolderTo(float bottom) {
    if (m_holderSize.height() >= double(bottom))
        return;
    m_holderSize = QSizeF(imageHolderWidth, double(bottom + float(padding.y())));
    emit holderSizeChanged();
}

void UIMyArtScreen::ResetImageHolder() {
    deleteHolderChildren();
    m_holderSize = QSizeF(imageHolderWidth, imageHolderHeight);
    emit holderSizeChanged();
    const float w = float(cardTemplateWidth);
    // At least one column even in a very narrow holder, so colMaxY has an entry for placeCard and
    // AddMoreButton to look up.
    const int numColumns = std::max(1, MasonryColumns::columnCount(imageHolderWidth, w));
    Log::info(QStringLiteral("PopulateImages numColumns=%1").arg(numColumns), Log::ui());
    // The columns and the gaps between them are centred together, so both
    // outer margins are equal.
    alignMargin = (imageHolderWidth - 2 * float(padding.x()) - w * float(numColumns) -
                   float(spacing.x()) * float(numColumns - 1)) *
                  0.5f;
    // For a width of 400, side padding 10, spacing 10 and two cards of 180, the margin is (400 -
    // 20 - 360 - 10) / 2 = 5. The first column starts at 15 and the second ends at 385, which
    // leaves 15 on both sides.
    nextX = alignMargin + float(padding.x());
    nextY = -float(padding.y());
    colMaxY.assign(std::size_t(numColumns), -float(padding.y()));
    index = 0;
    currentPage = 0;
    // A rebuild drops whatever the old grid was still waiting for.
    Engine::instance().stopRoutines(m_gridRoutines);
    // A stopped PopulateImages cannot clear its own flags. Left true, isLoadingData would make
    // ShowMoreRecords return at once from then on.
    isLoadingData = false;
    networkPending = false;
    m_gridSettled = false;
    emptyState->setActive(false);
    Engine::instance().startRoutine(m_gridRoutines, ResetRoutine());
}

Routine UIMyArtScreen::ResetRoutine() {
    // Fetched anew for a rebuild and before any card is made: the cards take their liked mark from
    // this list and the liked tab filters by it.
    Task<QStringList> liked = likedArtworksOf(signedInUid());
    co_await liked;
    if (liked.isFaulted()) {
        Log::error(QStringLiteral("The liked artworks cannot be read: ") + liked.error(),
                   Log::ui());
        // Without the likes the liked tab has nothing to show; all artworks
        // are still there, only without their liked marks.
        if (currentTab == Tab::LIKE) {
            m_gridSettled = true;
            updateEmptyState(true);
            co_return;
        }
        likedArtwork.clear();
    } else {
        likedArtwork = liked.result();
    }
    Engine::instance().startRoutine(m_gridRoutines, PopulateImages(currentPage, pageSize));
}

void UIMyArtScreen::SetDisplayArtworkList(int currnetPage, int size) {
    const std::vector<Artwork> list = tabArtworkList();
    // With 45 artworks and a size of 20, page 2 covers 40 up to 45. For page 3 both ends are held
    // at 45, which gives an empty page instead of a range outside the list.
    const std::size_t first = std::min(list.size(), std::size_t(std::max(0, currnetPage * size)));
    const std::size_t last = std::min(list.size(), first + std::size_t(std::max(0, size)));
    displayArtworkList.assign(list.begin() + std::ptrdiff_t(first),
                              list.begin() + std::ptrdiff_t(last));
    networkPending = false;
}

Routine UIMyArtScreen::PopulateImages(int page, int size) {
    // The new cards take the place of the old button; a new one is added below them at the end.
    RemoveMoreButton();
    networkPending = true;
    // Until this is cleared ShowMoreRecords does nothing, so repeated scroll events cannot start
    // another page over this one.
    isLoadingData = true;
    SetDisplayArtworkList(page, size);
    // SetDisplayArtworkList has already cleared the flag when it returns, so the loop ends without
    // waiting a frame.
    while (networkPending)
        co_await NextFrame{};
    Log::info(QStringLiteral("displayArtworkList count=%1").arg(displayArtworkList.size()),
              Log::ui());
    QStringList placed;
    for (const Artwork& artwork : displayArtworkList) {
        CardDiscover* card = makeCard();
        // index is the card's place counted over all pages. placeCard raises it afterwards, so it
        // has to be read before that call.
        card->Init(artwork, index, likedArtwork.contains(artwork.id));
        card->onImageClicked.subscribe(
            [this](const Artwork& clicked, int at) { OnImageClicked(clicked, at); });
        card->onImageDeleted.subscribe([this](CardDiscover* from, const Artwork& deleted, int at) {
            OnImageDeleted(from, deleted, at);
        });
        card->onFavOnClicked.subscribe([this](const Artwork& liked) { OnFavOnClicked(liked); });
        card->onFavOffClicked.subscribe([this](const Artwork& liked) { OnFavOffClicked(liked); });
        card->onInfoClicked.subscribe([this](const Artwork& shown) { OnInfoClicked(shown); });
        placeCard(card);
        placed.append(artwork.id);
    }
    emit cardsChanged();
    // Needs the final column ends, so it comes after the last card is placed.
    AddMoreButton();
    isLoadingData = false;
    m_gridSettled = true;
    updateNearness();
    updateEmptyState(false);
    // Read in a routine of their own, so the cards are in place without waiting for the counts.
    if (!placed.isEmpty())
        Engine::instance().startRoutine(m_gridRoutines, ReadLikeCounts(placed));
}

CardDiscover* UIMyArtScreen::makeCard() {
    return new CardDiscover(cardTemplateWidth, imageHolder);
}

void UIMyArtScreen::placeCard(CardDiscover* card) {
    // With column ends at -220 and -10 the card goes to the second column at y -10. If it is 150
    // high and the spacing is 10, that column's end becomes -10 - 150 - 10 = -170, so the next
    // card goes there as well.
    const int col = GetHighestColumn(colMaxY);
    nextX =
        alignMargin + float(padding.x()) + (float(card->width()) + float(spacing.x())) * float(col);
    nextY = colMaxY[std::size_t(col)];
    card->setPosition({nextX, nextY});
    colMaxY[std::size_t(col)] = nextY - float(card->height()) - float(spacing.y());
    // The distance down to the card's lower edge: for y -10 and a height of 150 it is 160.
    growHolderTo(std::abs(nextY) + float(card->height()));
    ++index;
    QStringList columns;
    for (float y : colMaxY)
        columns.append(QString::number(double(y)));
    Log::info(QStringLiteral("index=%1 colMaxY=%2").arg(index).arg(columns.join(u',')), Log::ui());
}

void UIMyArtScreen::AddMoreButton() {
    auto* button = new UIButton(imageHolder);
    button->setObjectName(SHOW_MORE_NAME);
    button->setText(QStringLiteral("Show more"));
    connect(button, &UIButton::clicked, this, &UIMyArtScreen::ShowMoreRecords);
    // Taken from the longest column, so the button lies below the cards of all columns.
    const float y = colMaxY[std::size_t(GetLowestColumn(colMaxY))];
    // showMorePosition reads this back under the same property name.
    button->setProperty("position", QPointF(double(imageHolderWidth) * 0.5, double(y)));
    growHolderTo(std::abs(y) + float(SHOW_MORE_HEIGHT));
    emit showMoreChanged();
}

void UIMyArtScreen::RemoveMoreButton() {
    // For the first page of a fresh grid there is no button, and the loop does nothing.
    const QList<UIButton*> buttons =
        imageHolder->findChildren<UIButton*>(SHOW_MORE_NAME, Qt::FindDirectChildrenOnly);
    for (UIButton* button : buttons) {
        button->setParent(nullptr);
        button->deleteLater();
    }
    emit showMoreChanged();
}

void UIMyArtScreen::ShowMoreRecords() {
    if (isLoadingData)
        return;
    currentPage += 1;
    Log::info(QStringLiteral("ShowMoreRecords currentPage = %1").arg(currentPage), Log::ui());
    Engine::instance().startRoutine(m_gridRoutines, PopulateImages(currentPage, pageSize));
}

void UIMyArtScreen::OnScrollValueChanged(float normalizedPosition) {
    MainContentScrollView->setVerticalNormalizedPosition(normalizedPosition);
    // 0 is the bottom of the content, so a negative value means the view was pulled past its end.
    if (normalizedPosition < 0)
        ShowMoreRecords();
}

void UIMyArtScreen::setViewport(double top, double height) {
    m_viewportTop = top;
    m_viewportHeight = height;
    updateNearness();
}

// Near: on screen or within half a screen of it. Far: more than three
// screens away, where a card also gives its picture back.
void UIMyArtScreen::updateNearness() {
    // For a viewport 800 high at 3000, cards touching 2600 to 4200 are near. Cards that end above
    // 600 or start below 6200 are far, and those in between are off.
    const double near = m_viewportHeight * 0.5;
    const double far = m_viewportHeight * 3;
    const double top = m_viewportTop;
    const double bottom = m_viewportTop + m_viewportHeight;
    for (CardDiscover* card : cards()) {
        // Card positions are negative downward while the viewport counts positive, so the sign is
        // turned before comparing.
        const double cardTop = -card->position().y();
        const double cardBottom = cardTop + card->height();
        using N = CardDiscover::Nearness;
        if (cardBottom >= top - near && cardTop <= bottom + near)
            card->setNearness(N::Near);
        else if (cardBottom < top - far || cardTop > bottom + far)
            card->setNearness(N::Far);
        else
            card->setNearness(N::Off);
    }
}

void UIMyArtScreen::updateEmptyState(bool likesFailed) {
    // Taken from the cards in the holder, not from the artwork list, so it has to be asked after
    // the page has been placed.
    const bool empty = cards().isEmpty() && currentPage == 0;
    if (likesFailed) {
        textEmptyTitle->setText(QStringLiteral("Your likes could not be loaded"));
        textEmptyMessage->setText(QStringLiteral("Check your connection and open the tab again."));
    } else if (currentTab == Tab::LIKE) {
        textEmptyTitle->setText(QStringLiteral("No liked artworks yet"));
        textEmptyMessage->setText(QStringLiteral("Tap the heart on a picture to keep it here."));
    } else {
        textEmptyTitle->setText(QStringLiteral("No artworks yet"));
        textEmptyMessage->setText(
            QStringLiteral("Make your first picture and it will appear here."));
    }
    // Making a picture would fill neither the liked tab nor a list whose likes failed to load, so
    // the button is kept to the tab of all artworks.
    buttonFirstPicture->setVisible(!likesFailed && currentTab == Tab::ALL);
    emptyState->setActive(empty);
}

std::vector<Artwork> UIMyArtScreen::tabArtworkList() const {
    const AppManager* app = AppManager::instance();
    std::vector<Artwork> list = app ? app->myArtworkList() : std::vector<Artwork>();
    // Works on a copy, so dropping artworks that are not liked leaves AppManager's list as it was.
    if (currentTab == Tab::LIKE)
        std::erase_if(
            list, [this](const Artwork& artwork) { return !likedArtwork.contains(artwork.id); });
    // Newest first. The list is sorted again for a new page, and a stable sort keeps artworks with
    // equal dates in the same order, so pages cut from an unchanged list neither repeat nor skip
    // one.
    std::stable_sort(list.begin(), list.end(), [](const Artwork& a, const Artwork& b) {
        return a.create_date > b.create_date;
    });
    return list;
}

QString UIMyArtScreen::signedInUid() const {
    const AppManager* app = AppManager::instance();
    // Empty while nobody is signed in, which likedArtworksOf turns into a failed task.
    return app && app->userData ? app->userData->uid : QString();
}

void UIMyArtScreen::setInputEnabled(bool enabled) {
    if (std::exchange(m_inputEnabled, enabled) != enabled)
        emit inputEnabledChanged();
}

void UIMyArtScreen::OnGenerateButton() {
    navigate(AppManager::State::INPUT_PROMPT, AppManager::GENERATE_SCREEN_TXT2IMG);
}

void UIMyArtScreen::OnMyArtButton() {
    navigate(AppManager::State::BROWSING, AppManager::MY_ART_SCREEN);
}

void UIMyArtScreen::OnDiscoverButton() {
    navigate(AppManager::State::BROWSING, AppManager::DISCOVER_SCREEN);
}

} // namespace Tavelo
