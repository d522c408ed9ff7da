/*
 * Builds the surroundings the viewer tests share and tears them down in a fixed order. The
 * constructor registers scenes and installs the recording share sheet and the album; startUp then
 * brings up servers, analytics and modules, and openViewer puts a list into the app, loads the
 * viewer's scene and waits until it has settled. The artworks it is given are backed by JPEG files
 * written to the data folder, so pictures load from real files.
 */
#include "screens_viewer/ViewerFixture.h"

#include "core/AnalyticsManager.h"
#include "platform/Picture.h"
#include "platform/SceneRegistry.h"
#include "screens/gallery/ArtworkScenes.h"
#include "ui/UINotificationLauncher.h"

namespace Tavelo::Testing {

ViewerFixture::ViewerFixture() {
    registerArtworkScenes();
    // Bare objects stand in for the screens the viewer can hand over to, so a scene change works
    // without building those screens.
    for (const QString& name :
         {AppManager::GENERATE_SCREEN_TXT2IMG, AppManager::LOGIN_SCREEN, AppManager::MY_ART_SCREEN})
        SceneRegistry::add(name, QString(), [] { return new QObject; });
    ShareSheet::install(&shareSheet);
    album.emplace(pictures.path());
    PhotoAlbum::install(&*album);
}

ViewerFixture::~ViewerFixture() {
    // Leaving the viewer comes first, and the deferred deletions are delivered at once, so that
    // screens die while the share sheet, album and analytics still exist. The installed pointers
    // are cleared next because they point to members of this fixture, which are destroyed right
    // after this body.
    scenes->loadScene(AppManager::LOGIN_SCREEN);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ShareSheet::install(nullptr);
    PhotoAlbum::install(nullptr);
    delete analytics;
}

void ViewerFixture::startUp(bool localDocker, int stepMs, Json endpoints) {
    // A failed server start ends the method here, before analytics or any module is created.
    ASSERT_NO_FATAL_FAILURE(startServers(localDocker, stepMs, std::move(endpoints)));
    analytics = new AnalyticsManager;
    ASSERT_NO_FATAL_FAILURE(bringUp());
}

void ViewerFixture::setRemoteValues(const QHash<QString, QString>& values) {
    remoteConfig->applyFetchedValues(values);
}

Artwork ViewerFixture::artwork(const QString& id, int width, int height, int batchSize,
                               QColor colour) {
    const QString image = DataFolder::path() + u'/' + id + QStringLiteral(".jpg");
    const QString thumbnail =
        DataFolder::path() + QStringLiteral("/t_") + id + QStringLiteral(".jpg");
    DataFolder::writeBytes(image, Picture(width, height, colour).encodeJpeg(90));
    // Integer division gives the thumbnail a quarter of each side: 512x828 becomes 128x207. Sides
    // below 4 would become 0.
    DataFolder::writeBytes(thumbnail, Picture(width / 4, height / 4, colour).encodeJpeg(90));
    // A fresh config, so the settings the app has stored are not changed by making an artwork.
    PromptConfig config(RequestType::TXT2IMG);
    config.positive_prompt = QStringLiteral("a lighthouse at dusk, ") + id;
    config.width = width;
    config.height = height;
    config.batch_size = batchSize;
    // The creation time falls by one second per character of the id, so ids of equal length such
    // as art0 and art1 share the same time.
    return Artwork(id, app->userData ? app->userData->uid : QString(), QStringLiteral("guest"),
                   QDateTime::fromSecsSinceEpoch(1'800'000'000 - id.size()), width, height,
                   QString(), QStringLiteral("file://") + image,
                   QStringLiteral("file://") + thumbnail, 1234, config, false);
}

// Ids count up from art0 and hues step by 40 degrees, so the first nine pictures differ in colour
// and the tenth repeats the first. An equal id overwrites the earlier files.
std::vector<Artwork> ViewerFixture::artworks(int count, int width, int height, int batchSize) {
    std::vector<Artwork> list;
    for (int n = 0; n < count; ++n)
        list.push_back(artwork(QStringLiteral("art%1").arg(n), width, height, batchSize,
                               QColor::fromHsv(n * 40 % 360, 160, 200)));
    return list;
}

UIEditArtworkScreen* ViewerFixture::openViewer(std::vector<Artwork> list, int index,
                                               AppManager::State state) {
    // List, index and state are set before the scene loads, so the new screen finds them in place.
    app->previewArtworkList = std::move(list);
    app->previewArtworkIndex = index;
    app->SetState(state);
    scenes->loadScene(AppManager::EDIT_ARTWORK_SCREEN);
    UIEditArtworkScreen* screen = viewer();
    // EXPECT is used because ASSERT cannot return from a function with a result; callers get null
    // instead.
    EXPECT_NE(screen, nullptr);
    if (!screen)
        return nullptr;
    // While the likes are unknown, only their logged failure ends the wait. Once they are known,
    // an empty list is done at once and any other needs its pictures.
    const bool settled = waitFor([&] {
        if (!screen->likedArtworkKnown())
            return loggedErrorStartingWith(LIKES_FAILED);
        return app->previewArtworkList.empty() || picturesShown(*screen);
    });
    EXPECT_TRUE(settled);
    return screen;
}

UIEditArtworkScreen* ViewerFixture::viewer() const {
    // The cast gives null when there is no controller or it has another type, so callers check the
    // result.
    return qobject_cast<UIEditArtworkScreen*>(scenes->controller(AppManager::EDIT_ARTWORK_SCREEN));
}

UICreatingArtworkScreen* ViewerFixture::creatingScreen() const {
    return qobject_cast<UICreatingArtworkScreen*>(
        scenes->controller(AppManager::CREATING_ARTWORK_SCREEN));
}

bool ViewerFixture::picturesShown(const UIEditArtworkScreen& screen) const {
    if (screen.bigImagePreview->getImagePicture().isNull())
        return false;
    // Hidden slots are skipped, so a lone entry depends on the big picture alone.
    for (const UIEditArtworkImagePreview* preview : screen.smallImagePreviewList)
        if (preview->shown() && preview->getImagePicture().isNull())
            return false;
    return true;
}

QStringList ViewerFixture::notificationTexts(const UINotifications& notifications) const {
    QStringList texts;
    for (QObject* shown : notifications.launcher()->shown()) {
        const auto* notification = qobject_cast<UINotification*>(shown);
        texts.append(notification->title + QStringLiteral(" / ") + notification->message);
    }
    return texts;
}

bool ViewerFixture::loggedInfo(const QString& text) const {
    return log.contains(Log::Level::Info, text);
}

bool ViewerFixture::loggedErrorStartingWith(const QString& start) const {
    const QStringList errors = log.texts(Log::Level::Error);
    // Matching only the start lets the message carry any further detail after it.
    return std::any_of(errors.begin(), errors.end(),
                       [&](const QString& text) { return text.startsWith(start); });
}

} // namespace Tavelo::Testing
