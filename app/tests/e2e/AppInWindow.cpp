#include "e2e/AppInWindow.h"

#include "generation/AiData.h"
#include "platform/ItemLocator.h"
#include "platform/SceneRegistry.h"
#include "platform/ServerAddresses.h"

namespace Tavelo::Testing {

AppInWindow::AppInWindow() {
    PhotoAlbum::install(&album);
}

AppInWindow::~AppInWindow() {
    input.reset();
    // The app's objects are survivors of the window's scene manager and go with it.
    window.reset();
    SceneRegistry::clear();
    AppManager::PREVIOUS_SCREEN.clear();
    PhotoAlbum::install(nullptr);
}

void AppInWindow::startApp(bool selfHosted, int stepMs, Json endpoints) {
    ASSERT_NO_FATAL_FAILURE(startServers(selfHosted, stepMs, std::move(endpoints)));
    SceneRegistry::clear();
    AppManager::PREVIOUS_SCREEN.clear();
    registerScenes();
    ServerAddresses::setCloudUrl(cloud->url());
    AiData::CLOUD_FUNCTION_BASE_URL = ServerAddresses::generationBaseUrl();
    window.emplace(*engine, scenes);
    input.emplace(*window);
    Tavelo::startApp();
    ASSERT_TRUE(reaches(AppManager::LOGIN_SCREEN)) << screen().toStdString();
}

void AppInWindow::signInAsGuest() {
    ASSERT_TRUE(input->tap(QStringLiteral("Continue as guest")));
    ASSERT_TRUE(waitFor([this] { return manager() && manager()->userData != nullptr; }));
    ASSERT_TRUE(reaches(manager()->GetDefaultGenerationScreen())) << screen().toStdString();
}

bool AppInWindow::showFirstPicture() {
    if (!input->waitFor(QStringLiteral("bigPicture"), 30000))
        return false;
    if (!input->waitFor(QStringLiteral("like"), 500)) {
        const QRectF grid =
            ItemLocator::visibleSceneRect(input->find(QStringLiteral("bigPicture")));
        input->tapAt(grid.topLeft() + QPointF(grid.width() / 4, grid.height() / 4));
    }
    return input->waitFor(QStringLiteral("like"), 30000);
}

bool AppInWindow::reaches(const QString& scene, double limitSeconds) {
    // In step with real time: jobs and polls run on the servers' clocks.
    const bool active = runPaced(
        [&] {
            return screen() == scene && scenes->item(scene) && scenes->item(scene)->isVisible();
        },
        limitSeconds);
    window->settle(100);
    return active;
}

} // namespace Tavelo::Testing
