/*
 * Ties the mask editor's scene id to its QML file and to a factory that allocates a new controller
 * per call.
 */
#include "screens/generate/maskeditor/InpaintScenes.h"

#include "core/AppManager.h"
#include "platform/SceneRegistry.h"
#include "screens/generate/maskeditor/UIInpaintScreen.h"

namespace Tavelo {

void registerInpaintScenes() {
    SceneRegistry::add(AppManager::INPAINT_SCREEN, QStringLiteral("InpaintScreen.qml"),
                       [] { return new UIInpaintScreen; });
}

} // namespace Tavelo
