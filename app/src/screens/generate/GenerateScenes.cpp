/*
 * Ties each generation scene's name to its QML file and to a factory for its controller, so that a
 * controller comes into being when its factory is called, with the job handler already set.
 */
#include "screens/generate/GenerateScenes.h"

#include "core/AppManager.h"
#include "platform/SceneRegistry.h"
#include "screens/generate/form/UIGenerateScreen.h"
#include "screens/generate/form/UIGenerateScreenImg2Img.h"
#include "screens/generate/form/UIGenerateScreenInpaint.h"
#include "screens/generate/form/UIGenerateScreenPose.h"
#include "screens/generate/form/UIGenerateScreenUpscale.h"
#include "screens/generate/guided/UIGenerateScreenGuidedMode.h"

namespace Tavelo {

namespace {

// Screen needs a default constructor and a startJob member that accepts the handler. Each call of
// the factory makes a new screen and gives up the raw pointer, so its lifetime is up to the
// caller.
template <class Screen>
SceneRegistry::ControllerFactory screenSendingTo(GenerateImageCall::Handler startJob) {
    // Captured by value, because the parameter is gone by the time the factory runs.
    return [startJob] {
        auto* screen = new Screen;
        screen->startJob = startJob;
        return screen;
    };
}

} // namespace

// One handler serves all six screens, each factory holding its own copy; passing another one here
// redirects the jobs of them all.
void registerGenerateScenes(GenerateImageCall::Handler startJob) {
    SceneRegistry::add(AppManager::GENERATE_SCREEN_GUIDEDMODE,
                       QStringLiteral("GenerateScreenGuidedMode.qml"),
                       screenSendingTo<UIGenerateScreenGuidedMode>(startJob));
    SceneRegistry::add(AppManager::GENERATE_SCREEN_TXT2IMG,
                       QStringLiteral("GenerateScreenTxt2img.qml"),
                       screenSendingTo<UIGenerateScreen>(startJob));
    SceneRegistry::add(AppManager::GENERATE_SCREEN_IMG2IMG,
                       QStringLiteral("GenerateScreenImg2Img.qml"),
                       screenSendingTo<UIGenerateScreenImg2Img>(startJob));
    SceneRegistry::add(AppManager::GENERATE_SCREEN_INPAINT,
                       QStringLiteral("GenerateScreenInpaint.qml"),
                       screenSendingTo<UIGenerateScreenInpaint>(startJob));
    SceneRegistry::add(AppManager::GENERATE_SCREEN_POSE, QStringLiteral("GenerateScreenPose.qml"),
                       screenSendingTo<UIGenerateScreenPose>(startJob));
    SceneRegistry::add(AppManager::GENERATE_SCREEN_UPSCALE,
                       QStringLiteral("GenerateScreenUpscale.qml"),
                       screenSendingTo<UIGenerateScreenUpscale>(startJob));
}

} // namespace Tavelo
