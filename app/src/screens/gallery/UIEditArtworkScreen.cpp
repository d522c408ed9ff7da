/*
 * Shows one entry of AppManager's preview list large and the list as a row of small slots, both
 * drawn from previewArtworkIndex. Browsing, slot taps and taps on a batch's grid change that index
 * and then call UpdateUI, which sets the pictures, slots and command buttons again. Start launches
 * a routine that fetches the liked artworks, and the like events are bound when that list has
 * arrived. Picture sizes come from fitting an artwork's aspect into areas the layout reports.
 */
#include "screens/gallery/UIEditArtworkScreen.h"

#include "community/DocumentStoreManager.h"
#include "core/AppManager.h"
#include "core/SceneStart.h"
#include "core/UserData.h"
#include "generation/GenerationPipeline.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace Tavelo {

UIEditArtworkScreen::UIEditArtworkScreen(QObject* parent)
    : QObject(parent)
    , OneImage(new UIView(this))
    , bigImagePreview(
          new UIEditArtworkImagePreview(UIEditArtworkImagePreview::FavButtons::Present, this))
    , textInfo(new UILabel(this))
    , buttonNextImage(new UIButton(this))
    , buttonPrevImage(new UIButton(this))
    , buttonSendTo(new UIButton(this))
    , buttonExport(new UIButton(this))
    , buttonBack(new UIButton(this))
    , buttonRegenerate(new UIButton(this))
    , buttonSave(new UIButton(this))
    , buttonImageInfo(new UIButton(this))
    , buttonUpScale(new UIButton(this))
    , textCommandHint(new UILabel(this))
    , uiNotifications(new UINotifications(this))
    , detectButtonTapPosition(new DetectButtonTapPosition(this))
    , fullscreenPreview(new UIView(this))
    , fullscreenPreviewImage(new UIPicture(this)) {
    // A QPointer, so it turns null by itself when this viewer is destroyed.
    s_instance = this;
    OneImage->setActive(false);
    // The width serves for both sides: the preview is square until fitBigPreview has an artwork's
    // aspect to work with.
    bigImagePreview->setSize({SketchArea.width(), SketchArea.width()});
    for (int slot = 0; slot < SMALL_PREVIEW_SLOTS; ++slot) {
        auto* preview =
            new UIEditArtworkImagePreview(UIEditArtworkImagePreview::FavButtons::Absent, this);
        preview->setSize({SMALL_PREVIEW_WIDTH, SMALL_PREVIEW_WIDTH});
        preview->setShown(false);
        smallImagePreviewList.append(preview);
    }
    buttonRegenerate->setText(QStringLiteral("Regenerate"));
    buttonSendTo->setText(QStringLiteral("Send to"));
    buttonExport->setText(QStringLiteral("Export"));
    buttonSave->setText(QStringLiteral("Save"));
    buttonImageInfo->setText(QStringLiteral("Info"));
    buttonUpScale->setText(QStringLiteral("Upscale"));
    textCommandHint->setVisible(false);
    const std::pair<UIButton*, void (UIEditArtworkScreen::*)()> bindings[] = {
        {buttonNextImage, &UIEditArtworkScreen::OnNextButton},
        {buttonPrevImage, &UIEditArtworkScreen::OnPrevButton},
        {buttonSendTo, &UIEditArtworkScreen::OnPopupSendTo},
        {buttonExport, &UIEditArtworkScreen::OnPopupExportImage},
        {buttonBack, &UIEditArtworkScreen::OnBackButton},
        {buttonRegenerate, &UIEditArtworkScreen::OnGenerateButton},
        {buttonSave, &UIEditArtworkScreen::OnDownloadImage},
        {buttonImageInfo, &UIEditArtworkScreen::OnOpenImageInfo},
        {buttonUpScale, &UIEditArtworkScreen::OnPopupUpScale},
    };
    for (const auto& [button, handler] : bindings)
        connect(button, &UIButton::clicked, this, handler);
    whenSceneStarts(this, [this] { Start(); });
}

UIEditArtworkScreen::~UIEditArtworkScreen() = default;

UIEditArtworkScreen* UIEditArtworkScreen::instance() {
    return s_instance;
}

void UIEditArtworkScreen::Start() {
    // Subscribed whatever the picture is; OnBigimageTabQuarter drops the tap unless the batch's
    // grid is showing.
    detectButtonTapPosition->OnPointerDownEvent.subscribe(
        [this](int index) { OnBigimageTabQuarter(index); });
    fullscreenPreview->setActive(false);
    Engine::instance().startRoutine(this, StartRoutine());
}

Routine UIEditArtworkScreen::StartRoutine() {
    const AppManager* app = AppManager::instance();
    DocumentStoreManager* documents = DocumentStoreManager::instance();
    if (!app || !app->userData || !documents) {
        Log::error(QStringLiteral("The viewer cannot fetch the liked artworks: nobody is signed "
                                  "in or the document store is missing"));
        co_return;
    }
    Task<QStringList> liked = documents->GetLikedArtworksForUserAsync(app->userData->uid);
    co_await liked;
    if (liked.isFaulted()) {
        Log::error(QStringLiteral("The viewer cannot fetch the liked artworks: ") + liked.error());
        co_return;
    }
    likedArtwork = liked.result();
    // Set before UpdateUI, which marks the heart just when the list is known. Until then the heart
    // is left alone instead of claiming that the artwork is not liked.
    m_likedArtworkKnown = true;
    UpdateUI();
    // Bound after the list has arrived, so a tap on a heart whose state is still unknown cannot
    // add or remove a like.
    bigImagePreview->onFavOffClicked.subscribe([this] { OnFavOffClicked(); });
    bigImagePreview->onFavOnClicked.subscribe([this] { OnFavOnClicked(); });
    AskForReview();
}

const Artwork* UIEditArtworkScreen::currentArtwork() const {
    const AppManager* app = AppManager::instance();
    if (!app || app->previewArtworkIndex < 0 ||
        app->previewArtworkIndex >= int(app->previewArtworkList.size()))
        return nullptr;
    // Points into AppManager's own list, so it must not be kept across a change to that list.
    return &app->previewArtworkList[std::size_t(app->previewArtworkIndex)];
}

// A batch's grid comes first among a job's results, unless the job shows
// its input picture in front of them.
int UIEditArtworkScreen::gridEntryIndex() const {
    const AppManager* app = AppManager::instance();
    // With an input picture in front of a batch the list runs input, grid, pictures, and the grid
    // is entry 1; otherwise it is entry 0. The size check keeps a lone entry from being taken for
    // an input picture with a grid behind it.
    return app && GenerationPipeline::ShowsInputPicture(app->generateImageRequestType) &&
                   app->previewArtworkList.size() > 1
               ? 1
               : 0;
}

bool UIEditArtworkScreen::isSelectedGridImage(int index, int batch_size) const {
    const AppManager* app = AppManager::instance();
    // Outside EDITING_IMAGE no entry counts as a grid, so a gallery artwork that came from a batch
    // can still be exported and liked. A batch of one has no grid even at the grid's index.
    return batch_size != 1 && app && app->state() == AppManager::State::EDITING_IMAGE &&
           index == gridEntryIndex();
}

bool UIEditArtworkScreen::showingGridEntry() const {
    const Artwork* artwork = currentArtwork();
    // AppManager needs no null check here: currentArtwork returns an artwork just when the manager
    // exists.
    return artwork && isSelectedGridImage(AppManager::instance()->previewArtworkIndex,
                                          artwork->promptConfig.batch_size);
}

bool UIEditArtworkScreen::showingInputPicture() const {
    const AppManager* app = AppManager::instance();
    const Artwork* artwork = currentArtwork();
    // The empty id tells an input picture from a stored artwork, and the size check leaves out a
    // single result shown alone. app is used after artwork has proved not null, which also proves
    // app.
    return artwork && artwork->id.isEmpty() && app->state() == AppManager::State::EDITING_IMAGE &&
           app->previewArtworkIndex == 0 && app->previewArtworkList.size() > 1;
}

// Call this after changing the list or the index. It may correct the index, so code that needs the
// final value reads it afterwards.
void UIEditArtworkScreen::UpdateUI() {
    AppManager* app = AppManager::instance();
    if (!app || app->previewArtworkList.empty()) {
        Log::info(QStringLiteral(" AppManager.instance.previewArtwork is null or empty"));
        return;
    }
    const int n = int(app->previewArtworkList.size());
    // An index outside the list (a window refilled shorter) shows its end.
    app->previewArtworkIndex = std::clamp(app->previewArtworkIndex, 0, n - 1);
    OneImage->setActive(true);
    // Not null here: the list has entries and the index was just clamped, so an index of 7 in a
    // list of five has become 4.
    const Artwork& artwork = *currentArtwork();
    textInfo->setText(QStringLiteral("Prompt: ") + artwork.promptConfig.positive_prompt +
                      QStringLiteral("\nSize: ") + QString::number(artwork.width) + u'x' +
                      QString::number(artwork.height));
    // A lone entry has nothing to browse, so its prompt and size show while the arrows and the
    // slots are hidden.
    textInfo->setVisible(n == 1);
    buttonNextImage->setVisible(n != 1);
    buttonPrevImage->setVisible(n != 1);

    fitBigPreview(artwork);
    bigImagePreview->setImageReady(true);
    bigImagePreview->UpdateUI();
    bigImagePreview->loadImageFromUrl(artwork.imageUrl);
    if (m_likedArtworkKnown)
        bigImagePreview->SetIsFav(likedArtwork.contains(artwork.id));
    Log::info(QStringLiteral("AppManager.instance.previewArtwork[AppManager.instance."
                             "previewArtworkIndex] PromptConfig ") +
              artwork.promptConfig.Serialize());

    // Runs over the slots, not the entries: a list longer than the row leaves its later entries
    // without a small preview.
    for (int slot = 0; slot < smallImagePreviewList.size(); ++slot) {
        UIEditArtworkImagePreview* preview = smallImagePreviewList[slot];
        // Slots without an entry are not shown: an empty slot would pulse as
        // if a picture were still being made.
        preview->setShown(n != 1 && slot < n);
        if (n == 1 || slot >= n)
            continue;
        const Artwork& entry = app->previewArtworkList[std::size_t(slot)];
        // Starts from the fixed slot width and lets the height follow: a 512 by 768 entry becomes
        // 64 by 96.
        QSizeF rect(SMALL_PREVIEW_WIDTH, preview->size().height());
        AdjustScaledHeight(rect, entry.width, entry.height);
        preview->setSize(rect);
        preview->setImageReady(true);
        preview->UpdateUI();
        preview->loadImageFromUrl(entry.thumbnailUrl);
        preview->setIsShowBoundingBox(slot == app->previewArtworkIndex);
    }

    SetButtonEnabled(buttonBack, true);
    SetButtonEnabled(buttonRegenerate, true);
    SetButtonEnabled(buttonImageInfo, true);
    // Holds back the combined grid alone; an input picture can still be exported, sent on and
    // saved.
    const bool exportable =
        !isSelectedGridImage(app->previewArtworkIndex, artwork.promptConfig.batch_size);
    for (UIButton* button : {buttonExport, buttonSendTo, buttonSave})
        SetButtonEnabled(button, exportable);
    // Upscaling makes a new artwork from this one: the grid and the input
    // picture are no results to enlarge.
    SetButtonEnabled(buttonUpScale, exportable && !showingInputPicture());
    // Sent at the end, when the index has its final value, because it is what makes QML read
    // showingGridEntry again.
    emit uiUpdated();
}

void UIEditArtworkScreen::fitBigPreview(const Artwork& artwork) {
    // Every artwork starts from the whole area's width: a width narrowed for
    // a tall picture must not shrink the next one.
    QSizeF rect(SketchArea.width(), bigImagePreview->size().height());
    // In the default area of 380 by 540, a 512 by 1024 artwork would be 760 high, so it is cut to
    // 270 by 540. A square one fits as 380 by 380.
    AdjustScaledHeight(rect, artwork.width, artwork.height, SketchArea.width(),
                       SketchArea.height());
    bigImagePreview->setSize(rect);
}

double UIEditArtworkScreen::AdjustScaledHeight(QSizeF& picture, int contentWidth,
                                               int contentHeight) {
    // Keeps the division below from meeting a zero width.
    if (contentWidth <= 0 || contentHeight <= 0)
        return picture.height();
    picture.setHeight(picture.width() * double(contentHeight) / double(contentWidth));
    return picture.height();
}

double UIEditArtworkScreen::AdjustScaledHeight(QSizeF& picture, int contentWidth, int contentHeight,
                                               double, double maxHeight) {
    // Fits by width first. The width the rectangle comes in with acts as the width limit, so a
    // caller sets it before the call.
    const double height = AdjustScaledHeight(picture, contentWidth, contentHeight);
    if (height <= maxHeight)
        return height;
    picture.setHeight(maxHeight);
    // Worked out from the content's own ratio. Since the height was cut, this width is smaller
    // than the one passed in and stays within the limit.
    picture.setWidth(double(contentWidth) * maxHeight / double(contentHeight));
    return maxHeight;
}

void UIEditArtworkScreen::setSketchArea(const QSizeF& area) {
    // exchange stores the new area and gives back the old one, so a repeated report of the same
    // area neither signals nor refits.
    if (std::exchange(SketchArea, area) == area)
        return;
    emit sketchAreaChanged();
    // Before the first UpdateUI has activated OneImage there is nothing to refit; that call will
    // fit with the area stored here.
    if (const Artwork* artwork = currentArtwork(); artwork && OneImage->active())
        fitBigPreview(*artwork);
}

// Stores the area for OnShowFullscreenPreview, which reads it when it sizes the picture.
void UIEditArtworkScreen::setFullscreenArea(const QSizeF& area) {
    if (std::exchange(m_fullscreenArea, area) != area)
        emit fullscreenAreaChanged();
}

void UIEditArtworkScreen::SetButtonEnabled(UIButton* button, bool isEnabled) {
    button->setColor(QColor(isEnabled ? purpleHtml : greyHtml));
    button->setInteractable(isEnabled);
}

void UIEditArtworkScreen::OnNextButton() {
    Browse(+1);
}

void UIEditArtworkScreen::OnPrevButton() {
    Browse(-1);
}

// A job's results wrap round; the gallery's window pages to its neighbour at
// either end, pointing at the entry next to the one left.
void UIEditArtworkScreen::Browse(int step) {
    AppManager* app = AppManager::instance();
    if (!app)
        return;
    const int n = int(app->previewArtworkList.size());
    const int next = app->previewArtworkIndex + step;
    if (app->state() == AppManager::State::EDITING_IMAGE) {
        // Nothing to move to, and an empty list would make the remainder below divide by zero.
        if (n < 2)
            return;
        // Adding n keeps the remainder from going negative. With five entries, back from 0 gives
        // (-1 + 5) % 5 = 4, and on from 4 gives (5 + 5) % 5 = 0.
        app->previewArtworkIndex = (next + n) % n;
    } else if (next >= 0 && next < n) {
        app->previewArtworkIndex = next;
    } else {
        // For a window starting at 10, stepping on past its end asks for start 15 and entry 0;
        // stepping back past its front asks for start 5 and entry 4.
        GenerationPipeline::instance()->loadMyArtworkAsPreview(
            app->startMyArtworkIndex + step * WINDOW_SIZE, WINDOW_SIZE,
            step > 0 ? 0 : WINDOW_SIZE - 1);
    }
    UpdateUI();
}

void UIEditArtworkScreen::OnExpandImageButton(int index) {
    // Taken unchecked, since UpdateUI clamps it into the list.
    if (AppManager* app = AppManager::instance())
        app->previewArtworkIndex = index;
    UpdateUI();
}

void UIEditArtworkScreen::OnBigimageTabQuarter(int index) {
    // The tap's index counts on from the grid entry: with the grid at 1, index 2 opens entry 3.
    if (showingGridEntry())
        OnExpandImageButton(gridEntryIndex() + index);
}

void UIEditArtworkScreen::OnShowFullscreenPreview() {
    const Artwork* artwork = currentArtwork();
    if (!artwork)
        return;
    // Takes the picture the big preview holds, so no second load is started here.
    fullscreenPreviewImage->setTexture(bigImagePreview->getImagePicture());
    QSizeF rect(m_fullscreenArea.width(), m_fullscreenArea.width());
    AdjustScaledHeight(rect, artwork->width, artwork->height, m_fullscreenArea.width(),
                       m_fullscreenArea.height());
    fullscreenPreviewImage->setSize(rect);
    fullscreenPreview->setActive(true);
}

void UIEditArtworkScreen::OnCloseFullscreenPreview() {
    fullscreenPreview->setActive(false);
}

// The grid of a batch is shown, never kept: it has no likes.
const Artwork* UIEditArtworkScreen::likeableArtwork() const {
    const Artwork* artwork = currentArtwork();
    // An input picture is ruled out too, by its empty id. Both like handlers rely on this one
    // check.
    return artwork && !artwork->id.isEmpty() && !showingGridEntry() ? artwork : nullptr;
}

// A tap on the heart in its on state takes the like back; OnFavOffClicked is the counterpart that
// adds one.
void UIEditArtworkScreen::OnFavOnClicked() {
    const Artwork* artwork = likeableArtwork();
    const AppManager* app = AppManager::instance();
    if (artwork && app->userData && DocumentStoreManager::instance())
        DocumentStoreManager::instance()->DeleteLikeFromStoreAsync(app->userData->uid, artwork->id);
}

void UIEditArtworkScreen::OnFavOffClicked() {
    const Artwork* artwork = likeableArtwork();
    const AppManager* app = AppManager::instance();
    if (artwork && app->userData && DocumentStoreManager::instance())
        DocumentStoreManager::instance()->AddLikeToStoreAsync(app->userData->uid, artwork->id);
}

} // namespace Tavelo
