#include "core/SplashScene.h"

#include "core/AnalyticsManager.h"
#include "core/AppManager.h"
#include "core/CloudServicesManager.h"
#include "core/SceneStart.h"
#include "platform/Engine.h"
#include "platform/SceneManager.h"
#include "ui/UIPicture.h"

namespace Tavelo {

namespace {

// The frame rate the app asks for from its first screen on.
constexpr int APP_FRAME_RATE = 60;

bool servicesReady() {
    const auto* services = CloudServicesManager::instance();
    return services && services->isInitialized();
}

} // namespace

SplashScene::SplashScene(QObject* parent)
    : QObject(parent)
    , slider(new UIPicture(this))
    , m_targetFrameRate(APP_FRAME_RATE) {
    slider->setFillAmount(0);
    whenSceneStarts(this, [this] { Start(); });
}

SplashScene::~SplashScene() = default;

void SplashScene::Start() {
    m_targetFrameRate.Start();
    m_versionText.Start();
    _nowprocess = 0;
    Engine::instance().onFrame(this, [this] { UpdateBar(); });
    Engine::instance().startRoutine(this, Load());
}

Routine SplashScene::Load() {
    int counter = 0;
    while (!servicesReady()) {
        _nowprocess = counter * 5 + 5;
        ++counter;
        co_await WaitSeconds{SERVICE_WAIT_SECONDS};
        if (counter >= MAX_SERVICE_WAITS)
            break;
    }
    if (auto* analytics = AnalyticsManager::instance())
        analytics->LogSimpleEvent(counter >= MAX_SERVICE_WAITS
                                      ? AnalyticsManager::EVENT_NS_CONFIG_FAILED
                                      : AnalyticsManager::EVENT_NS_CONFIG_SUCCESS);
    co_await NextFrame{};
    _nowprocess = 80;
    co_await NextFrame{};
    async = SceneManager::instance().loadSceneAsync(AppManager::MAIN_SCENE, LoadSceneMode::Single,
                                                    false);
    // Awaiters with members are named: GCC 12 destroys a temporary in a
    // co_await expression twice.
    const WaitUntil untilLoaded{[load = async] { return load->isDone(); }};
    co_await untilLoaded;
}

// The bar never jumps: it climbs one percent per frame towards the load's
// progress, and lets the main scene in once it is full.
void SplashScene::UpdateBar() {
    if (async) {
        const int target = async->progress() >= 0.9f ? 100 : int(async->progress() * 100);
        if (_nowprocess < target)
            ++_nowprocess;
    }
    slider->setFillAmount(_nowprocess / 100.0f);
    if (async && _nowprocess >= 100)
        async->setAllowSceneActivation(true);
}

} // namespace Tavelo
