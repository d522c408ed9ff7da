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

void registerGenerateScenes() {
    SceneRegistry::add(AppManager::GENERATE_SCREEN_GUIDEDMODE,
                       QStringLiteral("GenerateScreenGuidedMode.qml"),
                       [] { return new UIGenerateScreenGuidedMode; });
    SceneRegistry::add(AppManager::GENERATE_SCREEN_TXT2IMG,
                       QStringLiteral("GenerateScreenTxt2img.qml"),
                       [] { return new UIGenerateScreen; });
    SceneRegistry::add(AppManager::GENERATE_SCREEN_IMG2IMG,
                       QStringLiteral("GenerateScreenImg2Img.qml"),
                       [] { return new UIGenerateScreenImg2Img; });
    SceneRegistry::add(AppManager::GENERATE_SCREEN_INPAINT,
                       QStringLiteral("GenerateScreenInpaint.qml"),
                       [] { return new UIGenerateScreenInpaint; });
    SceneRegistry::add(AppManager::GENERATE_SCREEN_POSE, QStringLiteral("GenerateScreenPose.qml"),
                       [] { return new UIGenerateScreenPose; });
    SceneRegistry::add(AppManager::GENERATE_SCREEN_UPSCALE,
                       QStringLiteral("GenerateScreenUpscale.qml"),
                       [] { return new UIGenerateScreenUpscale; });
}

} // namespace Tavelo
