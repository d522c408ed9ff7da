/*
 * Follows the app from its main scene to the login screen, which it may reach only when the cloud
 * services are up and the first remote configuration has been applied. The fixture loads the main
 * scene with neither flag raised; each test then raises them and runs frames until `startedUp()`
 * holds. The tests cover both orders of the flags, the data loaded on the way, and a manager that
 * stays while scenes change.
 */
#include "app/MainScene.h"
#include "core/AppManager.h"
#include "core/CloudServicesManager.h"
#include "core/CoreFixture.h"
#include "core/RemoteConfigManager.h"

namespace Tavelo::Testing {
namespace {

class StartupTest : public CoreFixture {
protected:
    // Both managers below are member initialisers, so they already exist when this body loads the
    // main scene.
    StartupTest() {
        SceneRegistry::add(AppManager::MAIN_SCENE, QString(), [] { return new MainScene; });
        addPlainScenes({AppManager::LOGIN_SCREEN});
        scenes->loadScene(AppManager::MAIN_SCENE);
    }

    // Needs both the manager's own flag and the change of scene, since either one alone would not
    // show a finished start.
    bool startedUp() const {
        return AppManager::instance()->initialized() &&
               scenes->activeSceneName() == AppManager::LOGIN_SCREEN;
    }

    CloudServicesManager* services = new CloudServicesManager;
    RemoteConfigManager* remoteConfig = new RemoteConfigManager;
};

// Each flag alone is not enough, whichever comes first.
class StartupOrderTest : public StartupTest, public ::testing::WithParamInterface<bool> {
protected:
    // An empty set of values still counts as a completed fetch.
    void raiseFlag(bool servicesFlag) {
        if (servicesFlag)
            services->markInitialized();
        else
            remoteConfig->applyFetchedValues({});
    }
};

TEST_P(StartupOrderTest, WaitsForTheServicesAndTheFirstFetch) {
    const bool servicesFirst = GetParam();
    engine->runFrames(30);
    EXPECT_FALSE(AppManager::instance()->initialized());
    raiseFlag(servicesFirst);
    engine->runFrames(30);
    EXPECT_FALSE(AppManager::instance()->initialized());
    EXPECT_EQ(scenes->activeSceneName(), AppManager::MAIN_SCENE);
    // Raises whichever flag the first call left out: with `servicesFirst` true, this one is the
    // remote configuration.
    raiseFlag(!servicesFirst);
    EXPECT_TRUE(engine->runUntil([&] { return startedUp(); }, 1));
}

INSTANTIATE_TEST_SUITE_P(EitherOrder, StartupOrderTest, ::testing::Bool());

TEST_F(StartupTest, LoadsTheConfigurationsMarksItselfReadyAndLogsTheTestValue) {
    // Stored before the flags go up, so the history is there when the start loads it.
    prefs->setString(QStringLiteral("promptHistory"),
                     QStringLiteral("{\"stringList\":[\"a cat\"]}"));
    services->markInitialized();
    remoteConfig->applyFetchedValues({{QStringLiteral("testparam"), QStringLiteral("hello 1")}});
    auto* main = qobject_cast<MainScene*>(scenes->controller(AppManager::MAIN_SCENE));
    ASSERT_NE(main, nullptr);
    // No frame has run since the flags were raised, so the scene must still show its starting
    // text.
    EXPECT_EQ(main->statusText(), QStringLiteral("Starting…"));
    ASSERT_TRUE(engine->runUntil([&] { return startedUp(); }, 1));

    AppManager* manager = AppManager::instance();
    EXPECT_EQ(manager->promptConfigList.size(), 5u);
    EXPECT_NE(manager->getPromptConfig(RequestType::POSE), nullptr);
    EXPECT_EQ(manager->promptHistory, QStringList{QStringLiteral("a cat")});
    // Leaving for the login screen puts the main scene on the stack of previous screens, as its
    // only entry.
    EXPECT_EQ(QStringList(AppManager::PREVIOUS_SCREEN.toList()),
              QStringList{AppManager::MAIN_SCENE});
    EXPECT_EQ(manager->state(), AppManager::State::LOGIN);
    EXPECT_TRUE(
        log.contains(Log::Level::Info, QStringLiteral("Try remote config: testparam=hello 1")));
    EXPECT_TRUE(log.texts(Log::Level::Info).filter(QStringLiteral("transistion")).isEmpty());
}

TEST_F(StartupTest, TheManagerOutlivesItsSceneAndAReloadedMainSceneKeepsIt) {
    AppManager* manager = AppManager::instance();
    // A state set by hand marks this manager: a replacement, or one that was reset, would not be
    // expected to report BROWSING.
    manager->SetState(AppManager::State::BROWSING);
    scenes->loadScene(AppManager::LOGIN_SCREEN);
    scenes->loadScene(AppManager::MAIN_SCENE);
    // One frame and the deferred deletions give a surplus manager from the reloaded scene time to
    // go before the instance is compared.
    engine->runFrames(1);
    runDeferredDeletes();
    EXPECT_EQ(AppManager::instance(), manager);
    EXPECT_EQ(manager->state(), AppManager::State::BROWSING);

    // The surviving manager must still be able to finish the start from the reloaded scene.
    services->markInitialized();
    remoteConfig->applyFetchedValues({});
    ASSERT_TRUE(engine->runUntil([&] { return startedUp(); }, 1));
    // The fetch brought no `testparam`, and the line is logged all the same with nothing after the
    // equals sign.
    EXPECT_TRUE(log.contains(Log::Level::Info, QStringLiteral("Try remote config: testparam=")));
}

} // namespace
} // namespace Tavelo::Testing
