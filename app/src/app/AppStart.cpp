#include "accounts/LoginScenes.h"
#include "app/MainScene.h"
#include "community/discover/DiscoverScenes.h"
#include "core/AppManager.h"
#include "core/CloudServicesManager.h"
#include "core/SplashScene.h"
#include "generation/ArtworkStore.h"
#include "generation/GenerationPipeline.h"
#include "platform/SceneManager.h"
#include "platform/SceneRegistry.h"
#include "screens/gallery/ArtworkScenes.h"
#include "screens/gallery/MyArtScenes.h"
#include "screens/generate/GenerateScenes.h"
#include "screens/generate/maskeditor/InpaintScenes.h"

// Every scene of the app, and what lives for the whole run. Each module's
// screens come in through its register function.

namespace Tavelo {

void registerScenes() {
    SceneRegistry::add(AppManager::SPLASH_SCENE, QStringLiteral("SplashScene.qml"),
                       [] { return new SplashScene; });
    SceneRegistry::add(AppManager::MAIN_SCENE, QStringLiteral("MainScene.qml"),
                       [] { return new MainScene; });
    registerLoginScenes();
    registerGenerateScenes();
    registerArtworkScenes();
    registerMyArtScenes();
    registerDiscoverScenes();
    registerInpaintScenes();
}

void startApp() {
    // The splash reads the bootstrapper, so the services exist before the
    // first scene; each of these marks itself as a survivor of scene changes.
    createCloudServices();
    new GenerationPipeline;
    new ArtworkStore;
    SceneManager::instance().loadScene(AppManager::SPLASH_SCENE);
}

} // namespace Tavelo
