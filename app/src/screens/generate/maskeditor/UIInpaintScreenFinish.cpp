#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/painting/PaintLayer.h"
#include "screens/generate/maskeditor/UIInpaintScreen.h"

#include <QBuffer>

// Finishing: the mask and the picture written side by side, then the
// inpainting configuration pointed at them.

namespace Tavelo {

bool UIInpaintScreen::OnFinish() {
    AppManager* app = AppManager::instance();
    if (!maskLayer || !m_artwork || !app)
        return false;
    const QString maskPath = DataFolder::filePath(MASK_FILE);
    const QString inputPath = DataFolder::filePath(INPUT_FILE);
    if (!writeFiles(maskPath, inputPath)) {
        uiNotifications->LaunchFailNotification(
            QStringLiteral("Couldn't save the mask"),
            QStringLiteral("The mask and its picture could not be written. Please try again."));
        return false;
    }
    app->replacePromptConfig(RequestType::INPAINT, m_artwork->promptConfig);
    PromptConfig* config = app->getPromptConfig(RequestType::INPAINT);
    config->imageInputPath = inputPath;
    config->imageMaskPath = maskPath;
    config->save();
    app->SetState(AppManager::State::INPUT_PROMPT);
    returnTo(app->isGuidedMode() ? AppManager::GENERATE_SCREEN_GUIDEDMODE
                                 : AppManager::GENERATE_SCREEN_INPAINT);
    return true;
}

// The two files are one pair for the configuration (and for the one that was
// there before): both are made in memory first, and when the second write
// fails the first file is put back as it was.
bool UIInpaintScreen::writeFiles(const QString& maskPath, const QString& inputPath) const {
    QByteArray maskPng;
    QBuffer buffer(&maskPng);
    buffer.open(QIODevice::WriteOnly);
    // 8-bit RGB: the layer's alpha is dropped, unpainted pixels are black.
    const QImage mask = maskLayer->readPixels({0, 0, maskLayer->width(), maskLayer->height()});
    if (!mask.save(&buffer, "PNG")) {
        Log::error(QStringLiteral("Could not encode the mask"));
        return false;
    }
    const std::optional<QByteArray> picture = DataFolder::readBytes(m_pictureFile);
    if (!picture) {
        Log::error(QStringLiteral("Could not read ") + m_pictureFile);
        return false;
    }
    const std::optional<QByteArray> earlierPicture = DataFolder::readBytes(inputPath);
    if (!DataFolder::writeBytes(inputPath, *picture))
        return false;
    if (DataFolder::writeBytes(maskPath, maskPng))
        return true;
    if (earlierPicture)
        DataFolder::writeBytes(inputPath, *earlierPicture);
    else
        DataFolder::remove(inputPath);
    return false;
}

// The editor is a detour of the screen that opened it: going back there takes
// that screen's entry off the back stack instead of stacking the editor, so
// back on that screen does not reopen the editor.
void UIInpaintScreen::returnTo(const QString& sceneName) {
    AppManager* app = AppManager::instance();
    if (!AppManager::PREVIOUS_SCREEN.isEmpty() && AppManager::PREVIOUS_SCREEN.top() == sceneName) {
        AppManager::PREVIOUS_SCREEN.pop();
        app->LoadSceneWithoutBack(sceneName);
    } else {
        app->LoadScene(sceneName);
    }
}

} // namespace Tavelo
