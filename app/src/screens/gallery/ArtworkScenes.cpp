/*
 * Ties two scene names to their QML files and to the factories of their screen objects. Each
 * factory makes a new screen without a parent and keeps no pointer to it.
 */
#include "screens/gallery/ArtworkScenes.h"

#include "core/AppManager.h"
#include "platform/SceneRegistry.h"
#include "screens/gallery/UIEditArtworkScreen.h"
#include "screens/generate/creating/UICreatingArtworkScreen.h"

namespace Tavelo {

void registerArtworkScenes() {
    SceneRegistry::add(AppManager::CREATING_ARTWORK_SCREEN,
                       QStringLiteral("CreatingArtworkScreen.qml"),
                       [] { return new UICreatingArtworkScreen; });
    SceneRegistry::add(AppManager::EDIT_ARTWORK_SCREEN, QStringLiteral("EditArtworkScreen.qml"),
                       [] { return new UIEditArtworkScreen; });
}

} // namespace Tavelo
