/*
 * Registers the discover screen: its QML file, and a factory that makes a new controller on each
 * call.
 */
#include "community/DiscoverScenes.h"

#include "community/UIDiscoverScreen.h"
#include "core/AppManager.h"
#include "platform/SceneRegistry.h"

namespace Tavelo {

void registerDiscoverScenes() {
    SceneRegistry::add(AppManager::DISCOVER_SCREEN, QStringLiteral("DiscoverScreen.qml"),
                       [] { return new UIDiscoverScreen; });
}

} // namespace Tavelo
