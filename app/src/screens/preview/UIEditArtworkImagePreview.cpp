/*
 * Keeps a few flags, such as isImageReady and isFav, and turns them into the visibility of child
 * views in UpdateUI, which each flag setter calls. Separately, a per-frame callback copies the
 * app's creation progress and status into the bar and labels. Pictures come in through setImage or
 * through a URL loader; neither path sets isImageReady here, so the owner calls setImageReady to
 * replace the placeholder.
 */
#include "screens/preview/UIEditArtworkImagePreview.h"

#include "core/AppManager.h"
#include "core/RemoteConfigManager.h"
#include "generation/GenerationPipeline.h"
#include "platform/Engine.h"
#include "ui/LoadImageFromURL.h"

namespace Tavelo {

UIEditArtworkImagePreview::UIEditArtworkImagePreview(FavButtons favButtons, QObject* parent)
    : QObject(parent)
    , mask(new UIView(this))
    , imageOutput(new UIPicture(this))
    , creatingImage(new UIView(this))
    , textStatusText(new UILabel(this))
    , textProgressText(new UILabel(this))
    , progressBar(new UIPicture(this))
    , progressBarGroup(new UIView(this))
    , boundingBox(new UIView(this)) {
    // Must come before UpdateUI and bindFavButtons, which skip buttons that are null; a button
    // made later would stay unconnected.
    if (favButtons == FavButtons::Present) {
        buttonFavOn = new UIButton(this);
        buttonFavOff = new UIButton(this);
    }
    progressBar->setFillAmount(0);
    textProgressText->setText(QStringLiteral("0%"));
    UpdateUI();
    bindFavButtons();
    Engine::instance().onFrame(this, [this] { followJob(); });
}

UIEditArtworkImagePreview::~UIEditArtworkImagePreview() = default;

void UIEditArtworkImagePreview::bindFavButtons() {
    if (buttonFavOn)
        connect(buttonFavOn, &UIButton::clicked, this, [this] {
            // buttonFavOn is visible while the picture is a favourite, so clicking it clears the
            // flag. Flag and display change before the event is raised, so a handler already reads
            // the new isFav.
            isFav = false;
            UpdateUI();
            onFavOnClicked.raise();
        });
    if (buttonFavOff)
        connect(buttonFavOff, &UIButton::clicked, this, [this] {
            // The mirror case: onFavOffClicked tells subscribers that the picture has just become
            // a favourite.
            isFav = true;
            UpdateUI();
            onFavOffClicked.raise();
        });
}

void UIEditArtworkImagePreview::setIsShowBoundingBox(bool isShow) {
    isShowBoundingBox = isShow;
    UpdateUI();
}

void UIEditArtworkImagePreview::setDimension(int, int) {}

void UIEditArtworkImagePreview::setImageReady(bool isReady) {
    isImageReady = isReady;
    UpdateUI();
}

void UIEditArtworkImagePreview::SetIsFav(bool fav) {
    isFav = fav;
    UpdateUI();
}

void UIEditArtworkImagePreview::setImage(const QImage& texture) {
    imageOutput->setTexture(texture);
    imageOutput->setVisible(true);
}

void UIEditArtworkImagePreview::loadImageFromUrl(const QString& url) {
    // One loader, a child of the slot, serves every load; reusing it is what lets the stop below
    // reach an earlier load.
    if (!m_loader) {
        m_loader = new LoadImageFromURL(this);
        m_loader->isLazyLoading = false;
    }
    // A picture still on its way for the previous address must not replace
    // this one when it arrives late.
    Engine::instance().stopRoutines(m_loader);
    m_loader->loadImage(url, imageOutput, true);
}

QImage UIEditArtworkImagePreview::getImagePicture() const {
    return imageOutput->texture();
}

void UIEditArtworkImagePreview::UpdateUI() {
    mask->setActive(isImageReady);
    creatingImage->setActive(!isImageReady);
    if (buttonFavOff)
        buttonFavOff->setVisible(!isFav);
    if (buttonFavOn)
        buttonFavOn->setVisible(isFav);
    boundingBox->setActive(isShowBoundingBox);
    // Only the self-hosted server reports progress; the hosted job service
    // reports a status alone.
    progressBarGroup->setActive(
        RemoteConfigManager::GetValueBoolean(GenerationPipeline::LOCAL_DOCKER_KEY));
}

void UIEditArtworkImagePreview::setSize(const QSizeF& size) {
    // std::exchange stores the new size and returns the old one, so setting an equal size emits
    // nothing.
    if (std::exchange(m_size, size) != size)
        emit sizeChanged();
}

void UIEditArtworkImagePreview::setShown(bool shown) {
    if (std::exchange(m_shown, shown) != shown)
        emit shownChanged();
}

void UIEditArtworkImagePreview::followJob() {
    const AppManager* app = AppManager::instance();
    if (!app)
        return;
    // Outside CREATING_IMAGE the last progress value stays on display, while the status text below
    // keeps following the app in every state.
    if (app->state() == AppManager::State::CREATING_IMAGE)
        progress = app->createImageProgress;
    // The bar takes a fraction: a progress of 45 fills 0.45 of it and reads 45%.
    progressBar->setFillAmount(float(progress) / 100.0f);
    textProgressText->setText(QString::number(progress) + u'%');
    textStatusText->setText(app->createImageStatus);
}

} // namespace Tavelo
