/*
 * Starts the app in a real window against running servers and offers the steps that end-to-end
 * tests share. `startApp()` brings up the servers and calls `openApp()`, which resets static
 * state, sets the addresses, builds the window and its input, and only then starts the app. The
 * other steps send taps and keys through `input` and wait on `reaches()` or `waitFor()`. Steps
 * that return nothing report failure through fatal assertions, which leave only the current
 * function, so callers wrap them in `ASSERT_NO_FATAL_FAILURE`.
 */
#include "e2e/AppInWindow.h"

#include "e2e/KilledFirstRun.h"
#include "generation/AiData.h"
#include "platform/ItemLocator.h"
#include "platform/SceneRegistry.h"
#include "platform/ServerAddresses.h"

#include <QTest>

namespace Tavelo::Testing {

AppInWindow::AppInWindow() {
    PhotoAlbum::install(&album);
}

AppInWindow::~AppInWindow() {
    // The input was built on the window, so it goes first.
    input.reset();
    // The app's objects are survivors of the window's scene manager and go with it.
    window.reset();
    // The registry, the previous screens and the installed album are static and would otherwise
    // reach into the next test; the album pointer would even outlive its object.
    SceneRegistry::clear();
    AppManager::PREVIOUS_SCREEN.clear();
    PhotoAlbum::install(nullptr);
}

void AppInWindow::startApp(bool selfHosted, int stepMs, Json endpoints) {
    ASSERT_NO_FATAL_FAILURE(startServers(selfHosted, stepMs, std::move(endpoints)));
    openApp(cloud->url());
    ASSERT_TRUE(reaches(AppManager::LOGIN_SCREEN)) << screen().toStdString();
}

void AppInWindow::openApp(const QUrl& cloudUrl) {
    // Clears what an earlier start in this process may have left before the scenes are registered
    // again.
    SceneRegistry::clear();
    AppManager::PREVIOUS_SCREEN.clear();
    registerScenes();
    ServerAddresses::setCloudUrl(cloudUrl);
    // Taken after the cloud address is set, so that it is not read from the previous setting.
    AiData::CLOUD_FUNCTION_BASE_URL = ServerAddresses::generationBaseUrl();
    window.emplace(*engine, scenes);
    input.emplace(*window);
    Tavelo::startApp();
}

void AppInWindow::useDataFolder(const QString& folder) {
    // The old store is destroyed before the path changes, so two stores are never open at once
    // here.
    prefs.reset();
    DataFolder::setPath(folder);
    prefs = std::make_unique<PreferenceStore>(folder);
}

void AppInWindow::signInAsGuest() {
    ASSERT_TRUE(input->tap(QStringLiteral("Continue as guest")));
    ASSERT_TRUE(waitFor([this] { return manager() && manager()->userData != nullptr; }));
    ASSERT_TRUE(reaches(manager()->GetDefaultGenerationScreen())) << screen().toStdString();
}

void AppInWindow::openAsFirstRun(const QString& prompt, const QString& pictures) {
    useDataFolder(KilledFirstRun::dataFolder());
    ASSERT_NO_FATAL_FAILURE(openApp(KilledFirstRun::cloudUrl()));
    ASSERT_TRUE(reaches(AppManager::LOGIN_SCREEN));
    ASSERT_NO_FATAL_FAILURE(signInAsGuest());
    ASSERT_TRUE(input->tap(QStringLiteral("Text")));
    ASSERT_TRUE(reaches(AppManager::GENERATE_SCREEN_TXT2IMG));
    ASSERT_NO_FATAL_FAILURE(replacePrompt(prompt));
    ASSERT_TRUE(input->tap(QStringLiteral("Advanced settings")));
    // `pictures` is the parameter, the text of the choice to tap; it hides the fixture's temporary
    // folder of the same name.
    ASSERT_TRUE(input->tap(pictures));
}

void AppInWindow::replacePrompt(const QString& prompt) {
    ASSERT_TRUE(input->tap(QStringLiteral("promptField")));
    // Ctrl+A selects the old text, so the typing replaces it instead of adding to it.
    QTest::keyClick(window->window(), Qt::Key_A, Qt::ControlModifier);
    input->type(prompt);
}

void AppInWindow::generateAndKeepWorking() {
    ASSERT_TRUE(input->tap(QStringLiteral("Generate")));
    ASSERT_TRUE(reaches(AppManager::CREATING_ARTWORK_SCREEN));
    ASSERT_TRUE(input->tap(QStringLiteral("Keep working")));
    ASSERT_TRUE(reaches(AppManager::GENERATE_SCREEN_TXT2IMG));
}

bool AppInWindow::showFirstPicture() {
    if (!input->waitFor(QStringLiteral("bigPicture"), 30000))
        return false;
    // No heart within half a second is taken to mean that the grid is showing. A quarter of the
    // way in is the middle of the top left picture: on a grid 800 wide and high at (100, 50), the
    // tap lands at (300, 250).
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
            // The name alone is not enough: the scene's item must also exist and be visible before
            // taps can find anything on it.
            return screen() == scene && scenes->item(scene) && scenes->item(scene)->isVisible();
        },
        limitSeconds);
    // Lets the window settle before the caller's next input. This runs after a timeout too, and
    // the result is the one from the wait above.
    window->settle(100);
    return active;
}

} // namespace Tavelo::Testing
