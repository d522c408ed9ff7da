/*
 * Registers a factory rather than a screen, so each call of it builds a new login screen.
 */
#include "accounts/LoginScenes.h"

#include "accounts/UILoginScreen.h"
#include "core/AppManager.h"
#include "platform/SceneRegistry.h"

namespace Tavelo {

void registerLoginScenes() {
    SceneRegistry::add(AppManager::LOGIN_SCREEN, QStringLiteral("LoginScreen.qml"),
                       [] { return new UILoginScreen; });
}

} // namespace Tavelo
