/*
 * Ties the user's own gallery scene to its QML file and a factory making a new, parentless screen.
 */
#include "screens/gallery/MyArtScenes.h"

#include "core/AppManager.h"
#include "platform/SceneRegistry.h"
#include "screens/gallery/UIMyArtScreen.h"

namespace Tavelo {

void registerMyArtScenes() {
    SceneRegistry::add(AppManager::MY_ART_SCREEN, QStringLiteral("MyArtScreen.qml"),
                       [] { return new UIMyArtScreen; });
}

} // namespace Tavelo
