#include "core/AppManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"

namespace Tavelo {

void AppManager::LoadScene(const QString& scene_name) {
    // A name that is not a screen gets only the scene manager's error line:
    // pushing for it would make the next back reload the screen the user is on.
    if (SceneRegistry::find(scene_name))
        PREVIOUS_SCREEN.push(SceneManager::instance().activeSceneName());
    SceneManager::instance().loadScene(scene_name);
}

void AppManager::LoadSceneWithoutBack(const QString& scene_name) {
    SceneManager::instance().loadScene(scene_name);
}

void AppManager::LoadSceneAdditiveAsync(const QString& scene_name,
                                        std::function<void()> onSceneLoaded) {
    Engine::instance().startRoutine(this, LoadSceneSync(scene_name, std::move(onSceneLoaded)));
}

Routine AppManager::LoadSceneSync(QString sceneName, std::function<void()> onSceneLoaded) {
    const auto load = SceneManager::instance().loadSceneAsync(sceneName, LoadSceneMode::Additive);
    while (!load->isDone())
        co_await NextFrame{};
    if (load->failed())
        co_return;
    Log::info(QStringLiteral("Scene fully loaded"), Log::core());
    if (onSceneLoaded)
        onSceneLoaded();
}

void AppManager::LoadLastScene() {
    const QString target =
        PREVIOUS_SCREEN.isEmpty() ? GetDefaultGenerationScreen() : PREVIOUS_SCREEN.pop();
    SetState(target == GENERATE_SCREEN_TXT2IMG ? State::INPUT_PROMPT : State::BROWSING);
    SceneManager::instance().loadScene(target);
}

QString AppManager::GetDefaultGenerationScreen() const {
    return isGuidedMode() ? GENERATE_SCREEN_GUIDEDMODE : GENERATE_SCREEN_TXT2IMG;
}

} // namespace Tavelo
