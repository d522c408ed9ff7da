#include "community/discover/DiscoverScenes.h"

#include "community/discover/UIDiscoverScreen.h"
#include "core/AppManager.h"
#include "platform/SceneRegistry.h"

namespace Tavelo {

void registerDiscoverScenes() {
    SceneRegistry::add(AppManager::DISCOVER_SCREEN, QStringLiteral("DiscoverScreen.qml"),
                       [] { return new UIDiscoverScreen; });
}

} // namespace Tavelo
