#include "core/AppManager.h"

#include "core/CloudServicesManager.h"
#include "core/RemoteConfigManager.h"
#include "core/SingleInstance.h"
#include "generation/PromptConfigList.h"
#include "generation/PromptHistory.h"
#include "platform/Engine.h"
#include "platform/Log.h"

#include <QMetaEnum>

namespace Tavelo {

namespace {

QString stateName(AppManager::State state) {
    const char* name = QMetaEnum::fromType<AppManager::State>().valueToKey(int(state));
    return name ? QString::fromLatin1(name) : QString::number(int(state));
}

} // namespace

AppManager::AppManager(QObject* parent)
    : QObject(parent) {
    if (!claimSingleInstance(s_instance, this))
        return;
    // Set directly: the manager's first state is not a transition.
    m_state = State::LOGIN;
    Engine::instance().startRoutine(this, Initialze());
}

AppManager::~AppManager() = default;

AppManager* AppManager::instance() {
    return s_instance;
}

bool AppManager::SetState(State nextState) {
    Log::info(QStringLiteral("AppManager.state transistion from %1 to %2")
                  .arg(stateName(m_state), stateName(nextState)),
              Log::core());
    m_state = nextState;
    emit stateChanged(nextState);
    return true;
}

QSizeF AppManager::getImageSize(ImageSize imageSize) {
    switch (imageSize) {
    case ImageSize::SIZE_PORTRAIT:
        return {512, 828};
    case ImageSize::SIZE_LANDSCAPE:
        return {828, 512};
    case ImageSize::SIZE_SQUARE:
        break;
    }
    return {512, 512};
}

Routine AppManager::Initialze() {
    // Begins on the manager's first frame, never inside the main scene's
    // construction, because it ends by loading another scene.
    co_await NextFrame{};
    // Awaiters with members are named: GCC 12 destroys a temporary in a
    // co_await expression twice.
    const WaitUntil untilServicesUp{[] {
        const auto* services = CloudServicesManager::instance();
        return services && services->isInitialized();
    }};
    co_await untilServicesUp;
    const WaitUntil untilRemoteFetched{[] {
        const auto* remoteConfig = RemoteConfigManager::instance();
        return remoteConfig && remoteConfig->remoteFetched();
    }};
    co_await untilRemoteFetched;
    // Start-up may have gone on without the back end; its values, once they
    // arrive, fill the catalog the pickers show.
    connect(RemoteConfigManager::instance(), &RemoteConfigManager::valuesChanged, this,
            [] { AiData::Instance().loadData(); });
    AiData::Instance().loadData();
    loadPromptConfigList();
    loadPromptHistory();
    previewArtworkList = {};
    m_initialized = true;
    emit initializedChanged();
    LoadScene(LOGIN_SCREEN);
    Log::info(QStringLiteral("Try remote config: testparam=") +
                  RemoteConfigManager::GetValueStr(QStringLiteral("testparam")),
              Log::core());
}

void AppManager::loadPromptConfigList() {
    PromptConfigList::loadPromptConfigList(promptConfigList);
}

PromptConfig* AppManager::getPromptConfig(RequestType requestType) {
    return PromptConfigList::getPromptConfig(promptConfigList, requestType);
}

void AppManager::replacePromptConfig(RequestType requestType, const PromptConfig& newPromptConfig) {
    PromptConfigList::replacePromptConfig(promptConfigList, requestType, newPromptConfig);
}

void AppManager::loadPromptHistory() {
    promptHistory = PromptHistory::loadPromptHistory();
}

void AppManager::AddPromptHistory(const QString& text) {
    PromptHistory::AddPromptHistory(promptHistory, maxPromptHistory, text);
}

void AppManager::ClearPromptHistory() {
    PromptHistory::ClearPromptHistory(promptHistory);
}

} // namespace Tavelo
