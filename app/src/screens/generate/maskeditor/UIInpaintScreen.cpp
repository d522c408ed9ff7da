/*
 * Runs the mask editor: shows the chosen artwork's cached picture and puts a paintable mask layer
 * over it. Start binds the controls, waits for the app, picks the artwork and launches two
 * routines: LoadImage fills the picture and sets imageLoaded, and SetupPainting waits for that
 * flag before creating the layer. Its paintingChanged signal then enables the buttons. Failures
 * end in a status text, with back still working.
 */
#include "screens/generate/maskeditor/UIInpaintScreen.h"

#include "core/SceneStart.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/WebRequest.h"
#include "ui/LoadImageFromURL.h"

#include <QFileInfo>
#include <QUrl>

namespace Tavelo {

namespace {
const QString LOADING_TEXT = QStringLiteral("Loading the picture…");
const QString LOAD_FAILED_TEXT =
    QStringLiteral("The picture could not be loaded. Go back and choose it again.");
} // namespace

UIInpaintScreen::UIInpaintScreen(QObject* parent)
    : QObject(parent)
    , image(new UIPicture(this))
    , paintManager(new PaintManager(this))
    , paintController(new PaintController(paintManager, this))
    , sliderPenSize(new UISlider(this))
    , buttonUndo(new UIButton(this))
    , buttonRedo(new UIButton(this))
    , buttonBack(new UIButton(this))
    , buttonFinish(new UIButton(this))
    , uiNotifications(new UINotifications(this)) {
    // The slider's unit is the brush's default size; it starts there.
    sliderPenSize->setMinValue(0.2f);
    sliderPenSize->setMaxValue(2.0f);
    // The inverse of OnPenSizeChanged. The slider is not connected until BindControls, so setting
    // it here does not write back to the brush.
    sliderPenSize->setValue(paintController->brushSize() / PEN_SIZE_SCALE);
    buttonFinish->setText(QStringLiteral("Done"));
    buttonBack->setText(QStringLiteral("Back"));
    buttonUndo->setText(QStringLiteral("Undo"));
    buttonRedo->setText(QStringLiteral("Redo"));
    // Until the mask layer exists only back does anything.
    for (UIButton* button : {buttonUndo, buttonRedo, buttonFinish})
        button->setInteractable(false);
    // SetupPainting emits this once the mask layer is active, which is what makes Done available.
    connect(this, &UIInpaintScreen::paintingChanged, this, [this] {
        buttonFinish->setInteractable(isPainting());
        UpdateHistoryButtons();
    });
    connect(paintController, &PaintController::strokeEnded, this,
            &UIInpaintScreen::UpdateHistoryButtons);
    connect(paintManager, &PaintManager::started, this, &UIInpaintScreen::UpdateHistoryButtons);
    whenSceneStarts(this, [this] { Engine::instance().startRoutine(this, Start()); });
}

UIInpaintScreen::~UIInpaintScreen() = default;

Routine UIInpaintScreen::Start() {
    // Bound first, so that back works whatever happens to the picture.
    BindControls();
    setStatusText(LOADING_TEXT);
    const WaitUntil appReady{
        [] { return AppManager::instance() && AppManager::instance()->initialized(); }};
    co_await appReady;

    const AppManager* app = AppManager::instance();
    const int index = app->previewArtworkIndex;
    // Returning here starts neither routine, so Done, undo and redo stay disabled and only back is
    // of use.
    if (index < 0 || std::size_t(index) >= app->previewArtworkList.size()) {
        Log::error(QStringLiteral("No previewed artwork to paint a mask on"));
        setStatusText(LOAD_FAILED_TEXT);
        co_return;
    }
    m_artwork = app->previewArtworkList[std::size_t(index)];
    m_pictureFile = pictureFileOf(*m_artwork);
    // The image may have no width yet, in which case the sketch area's is used. Size changes that
    // arrived before this point fitted nothing, because there was no artwork to take a shape from.
    FitImageInSketchArea(image->size().width() > 0 ? image->size().width()
                                                   : m_sketchAreaSize.width());
    // The order of these two does not matter, since SetupPainting waits for imageLoaded. When the
    // load fails LoadImage leaves that flag unset, so no mask layer is made.
    Engine::instance().startRoutine(this, LoadImage(m_pictureFile));
    Engine::instance().startRoutine(this, SetupPainting());
}

// Gives the place in the local cache for the artwork's URL. Nothing is downloaded here, and
// LoadImage reports a file that is not there.
QString UIInpaintScreen::pictureFileOf(const AppManager::Artwork& artwork) {
    return LoadImageFromURL::GetCachePathFromURL(artwork.imageUrl);
}

QSizeF UIInpaintScreen::fitImage(double imageWidth, QSizeF sketchArea, int artworkWidth,
                                 int artworkHeight) {
    // An artwork without a recorded size cannot give a shape: the picture
    // keeps the area rather than becoming infinitely tall.
    if (artworkWidth <= 0 || artworkHeight <= 0)
        return {imageWidth, sketchArea.height()};
    // Tries the full width first and falls back to the full height. With width 400 in a 400 by 600
    // area, a 512 by 512 artwork becomes 400 by 400, while a 512 by 1024 one would be 800 tall and
    // so becomes 300 by 600.
    const double height = imageWidth * artworkHeight / artworkWidth;
    if (height <= sketchArea.height())
        return {imageWidth, height};
    return {double(artworkWidth) * sketchArea.height() / artworkHeight, sketchArea.height()};
}

void UIInpaintScreen::FitImageInSketchArea(double imageWidth) {
    if (m_artwork)
        image->setSize(fitImage(imageWidth, m_sketchAreaSize, m_artwork->width, m_artwork->height));
}

void UIInpaintScreen::setSketchAreaSize(QSizeF size) {
    if (m_sketchAreaSize == size)
        return;
    // Refitting from the image's own width would let it shrink but not grow back: a picture
    // narrowed to 300 would stay at 300 in a wider area.
    m_sketchAreaSize = size;
    emit sketchAreaSizeChanged();
    // A new layout fits the picture anew, starting again from the full width.
    FitImageInSketchArea(size.width());
}

Routine UIInpaintScreen::LoadImage(QString path) {
    // An empty path and a directory are refused here too, before a request is made.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        Log::error(QStringLiteral("File not found: ") + path);
        setStatusText(LOAD_FAILED_TEXT);
        co_return;
    }
    WebRequest request = WebRequest::getPicture(QUrl::fromLocalFile(path));
    co_await request;
    // A request can succeed and still hold no picture, so both are checked before the texture is
    // taken.
    if (request.result() != WebRequest::Result::Success || !request.picture()) {
        Log::error(QStringLiteral("Error loading image: ") + request.error());
        image->setVisible(false);
        setStatusText(LOAD_FAILED_TEXT);
        co_return;
    }
    // The texture must be in place before the flag is set, because SetupPainting reads its size as
    // soon as it sees the flag.
    image->setTexture(request.picture()->image());
    imageLoaded = true;
    setStatusText({});
}

Routine UIInpaintScreen::SetupPainting() {
    const WaitUntil loaded{[this] { return imageLoaded; }};
    co_await loaded;
    // The mask has the pixels of the picture as decoded, whatever its record says.
    paintManager->initialize(image->texture().size());
    // Layers are added only once the manager reports itself ready, which need not be when
    // initialize returns.
    const WaitUntil initialized{[this] { return paintManager->isInitialized(); }};
    co_await initialized;
    maskLayer = paintManager->addNewLayer();
    paintManager->setActiveLayer(maskLayer);
    // Comes last, so that the handlers find the layer already added and active.
    emit paintingChanged();
}

// Called once, from Start; a second call would connect each control twice and make one tap act
// twice.
void UIInpaintScreen::BindControls() {
    connect(sliderPenSize, &UISlider::valueChanged, this, &UIInpaintScreen::OnPenSizeChanged);
    connect(buttonFinish, &UIButton::clicked, this, &UIInpaintScreen::OnFinish);
    connect(buttonUndo, &UIButton::clicked, this, &UIInpaintScreen::OnUndo);
    connect(buttonRedo, &UIButton::clicked, this, &UIInpaintScreen::OnRedo);
    connect(buttonBack, &UIButton::clicked, this, &UIInpaintScreen::OnBack);
}

void UIInpaintScreen::OnPenSizeChanged(float value) {
    paintController->setBrushSize(value * PEN_SIZE_SCALE);
}

void UIInpaintScreen::OnUndo() {
    // Checked again here although the button is disabled when there is nothing to undo, as the
    // history itself may be null.
    PaintHistory* history = paintManager->history();
    if (!history || !history->canUndo())
        return;
    history->undo();
    paintManager->render();
    // An undo can use up the last step back and open up a redo, so both buttons are worked out
    // again.
    UpdateHistoryButtons();
}

void UIInpaintScreen::OnRedo() {
    PaintHistory* history = paintManager->history();
    if (!history || !history->canRedo())
        return;
    // Mirrors OnUndo: step the history, render the result, then refresh both buttons.
    history->redo();
    paintManager->render();
    UpdateHistoryButtons();
}

// Undo and redo look off (and take no taps) when there is nothing to take
// back or to do again.
void UIInpaintScreen::UpdateHistoryButtons() {
    const PaintHistory* history = paintManager->history();
    // All three conditions are needed: this also runs from the manager's started signal, which can
    // come before the mask layer exists.
    buttonUndo->setInteractable(isPainting() && history && history->canUndo());
    buttonRedo->setInteractable(isPainting() && history && history->canRedo());
}

void UIInpaintScreen::OnBack() {
    // Leaves without storing the mask, and does nothing if there is no app manager.
    if (AppManager* app = AppManager::instance())
        app->LoadLastScene();
}

void UIInpaintScreen::setStatusText(const QString& text) {
    // Stores the new text and compares it with the old in one step, so setting the same text again
    // emits nothing.
    if (std::exchange(m_statusText, text) != text)
        emit statusTextChanged();
}

} // namespace Tavelo
