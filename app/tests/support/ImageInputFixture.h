#pragma once

#include "screens/generate/form/UIGenerateScreenImageInput.h"
#include "support/FakeGalleryBridge.h"
#include "support/GenerateFixture.h"

#include <QDir>

namespace Tavelo::Testing {

// A picture of that size in a folder outside the data folder, as a gallery
// would hand it over; JPEG unless the name ends in ".png".
QString galleryPicture(const QTemporaryDir& folder, const QString& name, QSize size,
                       QColor color = QColor(40, 120, 200));
QSize pictureSize(const QString& file);

// The picture screens on the started app, the gallery answered by a fake.
class ImageInputFixture : public GenerateFixture {
protected:
    explicit ImageInputFixture(bool startUp = true)
        : GenerateFixture(startUp) {}

    template <typename Screen>
    Screen* open(const QString& sceneName) {
        AppManager::instance()->LoadScene(sceneName);
        auto* screen = qobject_cast<Screen*>(scenes->controller(sceneName));
        EXPECT_NE(screen, nullptr) << sceneName.toStdString();
        engine->runFrames(2);
        return screen;
    }
    // Picks `file` on `screen` (a granted pick).
    void pick(UIGenerateScreenImageInput* screen, const QString& file) {
        gallery.file = file;
        screen->buttonAddImage->click();
    }
    PromptConfig& configOf(RequestType type) const {
        return *AppManager::instance()->getPromptConfig(type);
    }
    static QString lastNotification(const UIGenerateScreen* screen) {
        const UINotificationLauncher* launcher = screen->uiNotifications->launcher();
        return launcher->title + QStringLiteral(": ") + launcher->message;
    }
    QString storedConfig(RequestType type) const {
        return PreferenceStore::instance().getString(PromptConfig::storageKey(type));
    }
    QString sharedFile() const {
        return QDir(dataDir.path()).filePath(QStringLiteral("tmpImageInput.jpg"));
    }

    FakeGalleryBridge gallery;
    QTemporaryDir galleryFolder;
};

} // namespace Tavelo::Testing
