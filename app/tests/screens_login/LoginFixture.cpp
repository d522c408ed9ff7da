/*
 * Starts, restarts and tears down the app around the login screen, with the scene registry and the
 * screen history as shared state that must be reset. Requests under way are finished first, then
 * scenes and app manager are deleted in that order.
 */
#include "screens_login/LoginFixture.h"

#include "accounts/LoginScenes.h"
#include "ui/PopupConfirm.h"

#include <QCoreApplication>

namespace Tavelo::Testing {

LoginFixture::LoginFixture() {
    EXPECT_TRUE(server.isRunning()) << "tavelo-cloud did not start";
    SceneRegistry::clear();
    AppManager::PREVIOUS_SCREEN.clear();
    registerLoginScenes();
    for (const QString& name :
         {AppManager::GENERATE_SCREEN_TXT2IMG, AppManager::GENERATE_SCREEN_GUIDEDMODE})
        SceneRegistry::add(name, QString(), [] { return new QObject; });
}

// The registry is cleared last, after the scenes, the app manager and objects awaiting deferred
// deletion are gone.
LoginFixture::~LoginFixture() {
    settle();
    scenes.reset();
    delete app.data();
    runDeferredDeletes();
    SceneRegistry::clear();
    AppManager::PREVIOUS_SCREEN.clear();
}

bool LoginFixture::startApp(const QUrl& url) {
    bringUp(url);
    app = new AppManager;
    return waitForScene(AppManager::LOGIN_SCREEN);
}

// The registered scenes are kept, so the new scene manager can load the login screen again.
bool LoginFixture::restartApp() {
    settle();
    scenes.reset();
    delete app.data();
    runDeferredDeletes();
    AppManager::PREVIOUS_SCREEN.clear();
    scenes = std::make_unique<SceneManager>();
    restart();
    app = new AppManager;
    return waitForScene(AppManager::LOGIN_SCREEN);
}

void LoginFixture::settle() {
    // A request still under way when its module is deleted is never counted
    // as finished, and the manual clock would then stand still for the tests
    // that follow.
    EXPECT_TRUE(waitFor([] { return Engine::pendingOperations() == 0; }));
}

// Null when the login scene has no controller or one of another type.
UILoginScreen* LoginFixture::loginScreen() const {
    return qobject_cast<UILoginScreen*>(scenes->controller(AppManager::LOGIN_SCREEN));
}

bool LoginFixture::waitForScene(const QString& name, double limitSeconds) {
    return waitFor([&] { return scenes->activeSceneName() == name; }, limitSeconds);
}

// Children are listed in order of creation, so walking backwards meets the newest first.
PopupConfirm* LoginFixture::openConfirm() const {
    QObject* screen = scenes->controller(scenes->activeSceneName());
    if (!screen)
        return nullptr;
    const auto dialogs = screen->findChildren<PopupConfirm*>();
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        if (!(*it)->popup()->closing())
            return *it;
    return nullptr;
}

// Deferred deletions wait for an event loop; sending them explicitly carries them out at once.
void LoginFixture::runDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace Tavelo::Testing
