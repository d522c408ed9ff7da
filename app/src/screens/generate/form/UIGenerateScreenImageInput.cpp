/*
 * Adds an input picture to the generation form and keeps the shown area in step with the path in
 * the configuration. A pick is stored as a file, its path goes into the configuration, and
 * AfterPick by default leads to RefreshImageInput, which loads and sizes the picture and then lets
 * the mode draw its overlays. LoadImageInto and ForgetImage set and clear the loaded picture and
 * its proportions; fitPictures uses those proportions when the layout width changes, and
 * RequireImage checks the picture before a job.
 */
#include "screens/generate/form/UIGenerateScreenImageInput.h"

#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/gallery/GalleryBridge.h"
#include "screens/generate/form/ImageInputFile.h"

#include <QImageReader>

namespace Tavelo {

UIGenerateScreenImageInput::UIGenerateScreenImageInput(RequestType type, PickRules rules,
                                                       bool sizeButtons, QObject* parent)
    : UIGenerateScreen(parent)
    , buttonAddImage(new UIButton(this))
    , buttonClearImage(new UIButton(this))
    , textSize(new UILabel(this))
    , imageInput(new UIPicture(this))
    , imageInputHolder(new UIView(this))
    , imageInputView(new UIImageInputView(this))
    , m_rules(rules) {
    // Assigned after the base constructor has run with the default type; the base reads it again
    // in Start.
    requestType = type;
    if (!sizeButtons) {
        // The picture gives these modes their size; the shape buttons are
        // not shown and must not change the configuration either.
        qDeleteAll(sizeButtonList);
        // The deleted buttons must not stay in the list as dangling pointers, and the empty list
        // is what makes PopulateSizeButtons return before it writes a size.
        sizeButtonList.clear();
    }
    buttonAddImage->setText(QStringLiteral("Add a picture"));
    buttonClearImage->setText(QStringLiteral("Clear"));
    imageInputHolder->setActive(false);
    imageInput->setVisible(false);
    connect(imageInputView, &UIImageInputView::pictureWidthChanged, this,
            [this] { fitPictures(imageInputView); });
}

void UIGenerateScreenImageInput::StartOwnParts() {
    RefreshImageInput();
    connect(buttonAddImage, &UIButton::clicked, this, &UIGenerateScreenImageInput::OnAddImage);
    connect(buttonClearImage, &UIButton::clicked, this, &UIGenerateScreenImageInput::OnClearImage);
}

// The picture counts as shown only if there is a configuration, it has a path and the file loads;
// the && chain stops at the first that fails. In the other cases any earlier picture is forgotten.
void UIGenerateScreenImageInput::RefreshImageInput() {
    const PromptConfig* promptConfig = config();
    const bool shown =
        promptConfig && promptConfig->imageInputPath &&
        LoadImageInto(*promptConfig->imageInputPath, imageInput, PICTURE_MARGIN, imageInputView);
    imageInputHolder->setActive(shown);
    imageInput->setVisible(shown);
    if (!shown)
        ForgetImage(imageInputView);
    // Comes last because an overlay may depend on whether the input picture is visible, as the
    // inpainting mask does.
    RefreshOverlays();
}

// Clearing the picture makes RequireImage refuse a job, and clearing the proportions makes
// fitPictures return early, so the area keeps its empty height of 250.
void UIGenerateScreenImageInput::ForgetImage(UIImageInputView* view) {
    m_imageTexture = Picture();
    m_inputAspect.reset();
    textSize->setText(QString());
    view->setHeight(EMPTY_AREA_HEIGHT);
}

// Changes nothing when the file cannot be read; emptying the area is left to the caller. Each
// success replaces m_imageTexture, so imageTexture() is whatever was loaded last, an overlay
// included.
bool UIGenerateScreenImageInput::LoadImageInto(const QString& path, UIPicture* target,
                                               double margin, UIImageInputView* view) {
    std::optional<Picture> picture = GalleryBridge::LoadImageAtPath(path);
    if (!picture)
        return false;
    m_imageTexture = std::move(*picture);
    target->setTexture(m_imageTexture.image());
    target->setVisible(true);
    textSize->setText(QStringLiteral("Image Size: %1x%2")
                          .arg(m_imageTexture.width())
                          .arg(m_imageTexture.height()));
    // The cast avoids integer division. A 1024x512 picture has aspect 2, so at a width of 300 it
    // is 150 high, and a margin of 50 makes the area 200.
    const double aspect = double(m_imageTexture.width()) / m_imageTexture.height();
    const double width = view->pictureWidth();
    target->setSize(QSizeF(width, width / aspect));
    view->setPictureHeight(width / aspect);
    view->setHeight(width / aspect + margin);
    m_inputAspect = QSizeF(m_imageTexture.width(), m_imageTexture.height());
    return true;
}

// Repeats the sizing for a new layout width from the remembered picture size, without reading the
// file again. For 1024x512 at a width of 360 the height is 180 and the area 230.
void UIGenerateScreenImageInput::fitPictures(UIImageInputView* view) {
    if (!m_inputAspect)
        return;
    const double width = view->pictureWidth();
    const double height = width * m_inputAspect->height() / m_inputAspect->width();
    // Covers the screen's direct child pictures, so a visible overlay keeps the same size as the
    // input under it. Hidden ones are skipped, as LoadImageInto sizes them when they are loaded.
    for (UIPicture* picture : findChildren<UIPicture*>(Qt::FindDirectChildrenOnly))
        if (picture->visible())
            picture->setSize(QSizeF(width, height));
    view->setPictureHeight(height);
    view->setHeight(height + PICTURE_MARGIN);
}

void UIGenerateScreenImageInput::OnAddImage() {
    PickPicture([this](const QString& file) { OnPicked(file); });
}

void UIGenerateScreenImageInput::OnPicked(const QString& file) {
    PromptConfig* promptConfig = config();
    if (!promptConfig)
        return;
    const int maxLength = AppManager::MAX_IMAGE_LENGTH;
    const auto stored =
        ImageInputFile::store(file, m_rules.limitSize ? std::optional(maxLength) : std::nullopt);
    if (!stored) {
        uiNotifications->LaunchFailNotification(QStringLiteral("image not readable"),
                                                QStringLiteral("The picture could not be read"));
        return;
    }
    // The configuration points at the stored file, not at the one picked. It is not saved here;
    // that happens on Generate or Clear.
    promptConfig->imageInputPath = stored->path;
    if (stored->resized)
        uiNotifications->LaunchSuccessNotification(
            QStringLiteral("Image resized"),
            QStringLiteral("input image is too large, resized to %1x%2")
                .arg(stored->size.width())
                .arg(stored->size.height()));
    // Done before AfterPick, so an override of that step already finds the new picture in the
    // preview list.
    if (m_rules.preview)
        previewPicked(stored->path, stored->size);
    AfterPick();
}

// Replaces the whole preview list with this one picture, which is why the index goes to 0. It
// dereferences the manager and the configuration unchecked, so callers must have made sure of
// both.
void UIGenerateScreenImageInput::previewPicked(const QString& path, QSize size) {
    AppManager* manager = AppManager::instance();
    manager->previewArtworkList.clear();
    manager->previewArtworkList.emplace_back(
        QStringLiteral("0"), QString(), QString(), Dates::now(), size.width(), size.height(),
        QString(), path, QString(), AiData::SEED_RANDOM, *config(), false);
    manager->previewArtworkIndex = 0;
}

void UIGenerateScreenImageInput::EditMaskOfShownPicture() {
    AppManager* manager = AppManager::instance();
    if (!manager)
        return;
    const PromptConfig* promptConfig = config();
    // QImageReader gives the size without the picture being loaded here. With no path or an
    // unreadable file the size is invalid, and the preview list is then left alone.
    const QSize size = promptConfig && promptConfig->imageInputPath
                           ? QImageReader(*promptConfig->imageInputPath).size()
                           : QSize();
    if (size.isValid())
        previewPicked(*promptConfig->imageInputPath, size);
    manager->LoadScene(AppManager::INPAINT_SCREEN);
}

// The mask goes with the picture it was painted for. Both removals are saved at once, so the
// cleared picture does not return with the stored configuration.
void UIGenerateScreenImageInput::OnClearImage() {
    if (PromptConfig* promptConfig = config()) {
        promptConfig->imageInputPath.reset();
        promptConfig->imageMaskPath.reset();
        promptConfig->save();
    }
    RefreshImageInput();
}

bool UIGenerateScreenImageInput::RequireImage(bool needsMask, const QString& message) {
    const PromptConfig* promptConfig = config();
    // The loaded picture is tested as well as the path, since a path may name a file that could
    // not be read. A true result also means config() is not null, which the modes rely on when
    // they dereference it.
    const bool present = promptConfig && promptConfig->imageInputPath &&
                         (!needsMask || promptConfig->imageMaskPath) && !m_imageTexture.isNull();
    if (!present)
        uiNotifications->LaunchFailNotification(QStringLiteral("image not found"), message);
    return present;
}

} // namespace Tavelo
