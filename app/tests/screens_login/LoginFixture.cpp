#include "screens_login/LoginFixture.h"

#include "accounts/LoginScenes.h"
#include "ui/PopupConfirm.h"

#include <QCoreApplication>
#include <filesystem>

namespace Tavelo::Testing {

namespace {

// Without the build's definition the server is the one built beside this
// program (build/<name>/cloud/tavelo-cloud).
const bool cloudBinaryKnown = [] {
    if (!qEnvironmentVariableIsEmpty("TAVELO_CLOUD_BINARY"))
        return true;
    const auto program = std::filesystem::read_symlink("/proc/self/exe");
    const auto server = program.parent_path().parent_path() / "cloud" / "tavelo-cloud";
    qputenv("TAVELO_CLOUD_BINARY", QByteArray::fromStdString(server.string()));
    return std::filesystem::exists(server);
}();

} // namespace

LoginFixture::LoginFixture() {
    EXPECT_TRUE(cloudBinaryKnown) << "tavelo-cloud is not built";
    SceneRegistry::clear();
    AppManager::PREVIOUS_SCREEN.clear();
    registerLoginScenes();
    for (const QString& name :
         {AppManager::GENERATE_SCREEN_TXT2IMG, AppManager::GENERATE_SCREEN_GUIDEDMODE})
        SceneRegistry::add(name, QString(), [] { return new QObject; });
}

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

UILoginScreen* LoginFixture::loginScreen() const {
    return qobject_cast<UILoginScreen*>(scenes->controller(AppManager::LOGIN_SCREEN));
}

bool LoginFixture::waitForScene(const QString& name, double limitSeconds) {
    return waitFor([&] { return scenes->activeSceneName() == name; }, limitSeconds);
}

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

void LoginFixture::runDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace Tavelo::Testing
