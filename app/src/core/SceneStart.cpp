#include "core/SceneStart.h"

#include "platform/SceneManager.h"

namespace Tavelo {

void whenSceneStarts(QObject* controller, std::function<void()> start) {
    if (!SceneManager::exists())
        return;
    // The scene manager makes the controller and then announces the scene, with
    // no other scene loaded in between: the next announcement is this scene's.
    QObject::connect(
        &SceneManager::instance(), &SceneManager::sceneLoaded, controller,
        [start = std::move(start)](const QString&) { start(); }, Qt::SingleShotConnection);
}

} // namespace Tavelo
