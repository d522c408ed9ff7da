#include "core/AnalyticsManager.h"
#include "core/AppManager.h"
#include "core/CloudServicesManager.h"
#include "core/MainScene.h"
#include "core/RemoteConfigManager.h"
#include "core/SplashScene.h"
#include "platform/SceneManager.h"
#include "platform/SceneRegistry.h"

// The app's own scenes and what lives for the whole run. Screens of the other
// modules register themselves here as they arrive.

namespace Tavelo {

void registerScenes() {
    SceneRegistry::add(AppManager::SPLASH_SCENE, QStringLiteral("SplashScene.qml"),
                       [] { return new SplashScene; });
    SceneRegistry::add(AppManager::MAIN_SCENE, QStringLiteral("MainScene.qml"),
                       [] { return new MainScene; });
}

void startApp() {
    // Each marks itself as a survivor of scene changes. The splash reads the
    // bootstrapper, so it exists before the first scene.
    new CloudServicesManager;
    new RemoteConfigManager;
    new AnalyticsManager;
    SceneManager::instance().loadScene(AppManager::SPLASH_SCENE);
}

} // namespace Tavelo
