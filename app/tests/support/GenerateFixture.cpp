/*
 * Starts the app far enough for the generation screens, with no server: the remote config values
 * are handed in directly and image generation is replaced by a recorder. The constructor registers
 * scenes and, unless told otherwise, runs beginStartUp() and then finishStartUp(), in that order
 * because the second uses the managers the first makes.
 */
#include "support/GenerateFixture.h"

#include "app/MainScene.h"
#include "core/CloudServicesManager.h"
#include "core/RemoteConfigManager.h"
#include "generation/AiData.h"
#include "screens/generate/GenerateScenes.h"

#include <QCoreApplication>

namespace Tavelo::Testing {

namespace {

QString catalogTags(int count) {
    const int typeIds[] = {20, 5, 9};
    const char* typeNames[] = {"Style", "Light", "Mood"};
    QStringList entries;
    for (int id = 1; id <= count; ++id) {
        // Ids count from 1 and type indexes from 0, so id 5 gives (5 - 1) % 3 = 1: type 5,
        // "Light". In the text below, %1 stands for the id in three places and one arg() fills
        // them together.
        const int type = (id - 1) % 3;
        entries.append(
            QStringLiteral(
                R"({"tag_id":%1,"type_id":%2,"name":"Tag %1","tag_type_name":"%3","name_zh":"","tag_type_name_zh":"","alias":"alias %1"})")
                .arg(id)
                .arg(typeIds[type])
                .arg(QLatin1String(typeNames[type])));
    }
    return QLatin1Char('[') + entries.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

GenerateFixture::GenerateFixture(bool startUp, int tagCount)
    : GenerateFixture(tagCount, [this] {
        // This runs in the body of the other constructor, when the members it records into already
        // exist. History and stored text are copied at the moment of the call, so later changes do
        // not alter the record; the text is the TXT2IMG one whatever `type` is.
        registerGenerateScenes([this](RequestType type) {
            generated.push_back(type);
            historyWhenGenerated.push_back(AppManager::instance()->promptHistory);
            storedConfigWhenGenerated.push_back(PreferenceStore::instance().getString(
                PromptConfig::storageKey(RequestType::TXT2IMG)));
        });
    }) {
    if (!startUp)
        return;
    beginStartUp();
    finishStartUp();
}

GenerateFixture::GenerateFixture(int tagCount, const std::function<void()>& registerScreens)
    : m_tagCount(tagCount) {
    // The registry and the previous screen are static and outlast a test, so they are emptied both
    // here and in the destructor.
    SceneRegistry::clear();
    AppManager::PREVIOUS_SCREEN.clear();
    SceneRegistry::add(AppManager::MAIN_SCENE, QString(), [] { return new MainScene; });
    SceneRegistry::add(AppManager::LOGIN_SCREEN, QString(), [] { return new QObject; });
    registerScreens();
}

void GenerateFixture::beginStartUp() {
    m_services = new CloudServicesManager;
    m_remoteConfig = new RemoteConfigManager;
    scenes->loadScene(AppManager::MAIN_SCENE);
}

void GenerateFixture::finishStartUp() {
    m_services->markInitialized();
    m_remoteConfig->applyFetchedValues(
        {{QString::fromLatin1(AiData::KEY_TAGS), catalogTags(m_tagCount)},
         {QString::fromLatin1(AiData::KEY_SUPRISE_ME),
          QStringLiteral(R"([{"prompt":"a lighthouse in a storm"},{"prompt":"a fox reading"}])")}});
    const bool started = engine->runUntil(
        [&] {
            // The instance is checked first because it may still be null in early frames. Being
            // initialized is not enough: the login screen must also be active, or a test could
            // load its screen while the start-up is still changing scenes.
            return AppManager::instance() && AppManager::instance()->initialized() &&
                   scenes->activeSceneName() == AppManager::LOGIN_SCREEN;
        },
        2);
    EXPECT_TRUE(started);
}

GenerateFixture::~GenerateFixture() {
    runDeferredDeletes();
    SceneRegistry::clear();
    AppManager::PREVIOUS_SCREEN.clear();
}

UIGenerateScreen* GenerateFixture::openTxt2img() {
    AppManager::instance()->LoadScene(AppManager::GENERATE_SCREEN_TXT2IMG);
    auto* screen =
        qobject_cast<UIGenerateScreen*>(scenes->controller(AppManager::GENERATE_SCREEN_TXT2IMG));
    EXPECT_NE(screen, nullptr);
    engine->runFrames(2);
    return screen;
}

PromptConfig& GenerateFixture::txt2img() const {
    return *AppManager::instance()->getPromptConfig(RequestType::TXT2IMG);
}

QStringList GenerateFixture::chipTexts(const QList<UITag*>& chips) {
    QStringList texts;
    for (const UITag* chip : chips)
        texts.append(chip->text());
    return texts;
}

void GenerateFixture::runDeferredDeletes() {
    // A null receiver means objects of any kind waiting after deleteLater(); they are deleted now,
    // without a running event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace Tavelo::Testing
