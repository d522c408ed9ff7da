/*
 * Ties each of the two scene names to its QML file and to a factory that makes a new screen object
 * per call; the curation screen checks the account later, in its own Start.
 */
#include "community/discover/DiscoverScenes.h"

#include "community/discover/UIDiscoverScreenAdminOnly.h"
#include "core/AppManager.h"
#include "platform/SceneRegistry.h"

namespace Tavelo {

void registerDiscoverScenes() {
    SceneRegistry::add(AppManager::DISCOVER_SCREEN, QStringLiteral("DiscoverScreen.qml"),
                       [] { return new UIDiscoverScreen; });
    SceneRegistry::add(UIDiscoverScreen::ADMIN_SCREEN,
                       QStringLiteral("DiscoverScreenAdminOnly.qml"),
                       [] { return new UIDiscoverScreenAdminOnly; });
}

} // namespace Tavelo
