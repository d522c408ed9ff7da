// Picking a picture from the gallery, and "Use settings from a picture": the settings a picked
// picture carries, read on the device (nothing is sent anywhere), fill the screen's configuration.

#include "generation/GenerationInfotext.h"
#include "generation/PictureSettings.h"
#include "generation/PictureSettingsReader.h"
#include "platform/Log.h"
#include "platform/gallery/GalleryBridge.h"
#include "screens/generate/form/UIGenerateScreen.h"

namespace Tavelo {

void UIGenerateScreen::PickPicture(std::function<void(const QString& file)> onPicked) {
    // The answer may arrive after the screen is gone. The QPointer is null by then, so the
    // callback is dropped, as it is when no path comes back.
    QPointer<UIGenerateScreen> self(this);
    const auto permission = GalleryBridge::instance().PickImage(
        [self, onPicked = std::move(onPicked)](std::optional<QString> path) {
            if (self && path)
                onPicked(*path);
        },
        QString(), QStringLiteral("image/*"));
    if (permission == GalleryBridge::Permission::Denied)
        Log::info(QStringLiteral("User denied permission to access gallery"), Log::ui());
}

void UIGenerateScreen::OnSettingsFromPictureButton() {
    // Capturing the bare pointer is enough here, because PickPicture runs the callback only while
    // this screen exists.
    PickPicture([this](const QString& file) { OnSettingsPicked(file); });
}

void UIGenerateScreen::OnSettingsPicked(const QString& file) {
    PromptConfig* promptConfig = config();
    if (!promptConfig)
        return;
    // The picture is read before the configuration is touched, so a failed read changes no setting
    // and just reports its message.
    const auto text = PictureSettingsReader::readFile(file);
    if (!text) {
        Log::info(QStringLiteral("No settings read from %1: %2").arg(file, text.message()),
                  Log::ui());
        uiNotifications->LaunchFailNotification(QStringLiteral("No settings"), text.message());
        return;
    }
    // Writes the picture's settings into the configuration and returns the list that the
    // notification joins with commas.
    const QStringList set = PictureSettings::applyTo(
        *promptConfig, GenerationInfotext::read(text.value()), AiData::Instance());
    // Unlike a size button's click, which waits for the generate button, these settings are stored
    // at once. The refresh follows so that the controls show the new values.
    promptConfig->save();
    RefreshForm();
    uiNotifications->LaunchSuccessNotification(QStringLiteral("Settings applied"),
                                               QStringLiteral("From the picture: ") +
                                                   set.join(QLatin1String(", ")));
}

} // namespace Tavelo
