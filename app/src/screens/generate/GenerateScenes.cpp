#include "screens/generate/GenerateScenes.h"

#include "core/AppManager.h"
#include "platform/SceneRegistry.h"
#include "screens/generate/UIGenerateScreen.h"

namespace Tavelo {

void registerGenerateScenes() {
    SceneRegistry::add(AppManager::GENERATE_SCREEN_TXT2IMG,
                       QStringLiteral("GenerateScreenTxt2img.qml"),
                       [] { return new UIGenerateScreen; });
}

} // namespace Tavelo
