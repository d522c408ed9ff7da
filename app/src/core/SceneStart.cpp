/*
 * Holds back a controller's start function until the scene manager announces that controller's own
 * scene, then runs it once.
 */
#include "core/SceneStart.h"

#include "platform/SceneManager.h"

#include <memory>

namespace Tavelo {

void whenSceneStarts(QObject* controller, std::function<void()> start) {
    if (!SceneManager::exists())
        return;
    // The announcement of this controller's scene, not of one loaded meanwhile.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        QObject::connect(&SceneManager::instance(), &SceneManager::sceneLoaded, controller,
                         [controller, connection, start = std::move(start)](const QString& name) {
                             if (SceneManager::instance().controller(name) != controller)
                                 return;
                             // Disconnected before the call, so a scene loaded from within start
                             // cannot run it again. The handle is shared because connect returns
                             // it only after the lambda has been made.
                             QObject::disconnect(*connection);
                             start();
                         });
}

} // namespace Tavelo
