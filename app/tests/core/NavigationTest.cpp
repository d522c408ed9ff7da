/*
 * Checks how the manager moves between scenes and keeps the back stack. LoadScene() pushes the
 * screen being left and LoadLastScene() pops it, choosing the state that goes with the screen
 * returned to. Replacing without back and additive loads leave the stack alone, as do loads that
 * fail. The tests compare the active scene, the stack, the state and the captured log lines after
 * each step.
 */
#include "core/AppManager.h"
#include "core/CoreFixture.h"

namespace Tavelo::Testing {
namespace {

using State = AppManager::State;

class NavigationTest : public CoreFixture {
protected:
    NavigationTest() {
        addPlainScenes({AppManager::MAIN_SCENE, AppManager::LOGIN_SCREEN,
                        AppManager::GENERATE_SCREEN_GUIDEDMODE, AppManager::GENERATE_SCREEN_TXT2IMG,
                        AppManager::GENERATE_SCREEN_POSE, AppManager::MY_ART_SCREEN,
                        AppManager::EDIT_ARTWORK_SCREEN});
        // Loaded through the scene loader and not the manager, so the back stack starts empty and
        // the first LoadScene() pushes MAIN_SCENE.
        scenes->loadScene(AppManager::MAIN_SCENE);
    }

    QString active() const { return scenes->activeSceneName(); }
    static QStringList backStack() { return QStringList(AppManager::PREVIOUS_SCREEN.toList()); }

    AppManager* manager = new AppManager;
};

TEST_F(NavigationTest, BackAfterLoginReturnsToTheLoginScreenBrowsing) {
    manager->LoadScene(AppManager::LOGIN_SCREEN);
    manager->SetState(State::BROWSING);
    manager->LoadScene(manager->GetDefaultGenerationScreen());
    EXPECT_EQ(active(), AppManager::GENERATE_SCREEN_GUIDEDMODE);
    EXPECT_EQ(backStack(), (QStringList{AppManager::MAIN_SCENE, AppManager::LOGIN_SCREEN}));

    // Moves the state away from BROWSING, so that finding BROWSING afterwards shows that
    // LoadLastScene() set it.
    manager->SetState(State::INPUT_PROMPT);
    manager->LoadLastScene();
    EXPECT_EQ(active(), AppManager::LOGIN_SCREEN);
    EXPECT_EQ(manager->state(), State::BROWSING);
    EXPECT_EQ(backStack(), QStringList{AppManager::MAIN_SCENE});
}

TEST_F(NavigationTest, BackOnAnEmptyStackOpensTheDefaultGenerationScreen) {
    const struct {
        int storedGuidedMode;
        QString target;
        State state;
    } cases[] = {
        {1, AppManager::GENERATE_SCREEN_GUIDEDMODE, State::BROWSING},
        {0, AppManager::GENERATE_SCREEN_TXT2IMG, State::INPUT_PROMPT},
    };
    for (const auto& c : cases) {
        // Written straight to the preferences while the manager already exists, so the second case
        // passes only if the stored mode is looked up when going back.
        prefs->setInt(QStringLiteral("isGuidedMode"), c.storedGuidedMode);
        manager->LoadLastScene();
        EXPECT_EQ(active(), c.target);
        EXPECT_EQ(manager->state(), c.state);
        EXPECT_TRUE(AppManager::PREVIOUS_SCREEN.isEmpty());
    }
}

TEST_F(NavigationTest, OnlyTheTextToImageScreenIsReturnedToForPromptInput) {
    // Pushed directly to set up the history; the last one pushed is the first returned to.
    AppManager::PREVIOUS_SCREEN.push(AppManager::GENERATE_SCREEN_POSE);
    AppManager::PREVIOUS_SCREEN.push(AppManager::GENERATE_SCREEN_TXT2IMG);
    manager->LoadLastScene();
    EXPECT_EQ(active(), AppManager::GENERATE_SCREEN_TXT2IMG);
    EXPECT_EQ(manager->state(), State::INPUT_PROMPT);
    manager->LoadLastScene();
    EXPECT_EQ(active(), AppManager::GENERATE_SCREEN_POSE);
    EXPECT_EQ(manager->state(), State::BROWSING);
}

TEST_F(NavigationTest, ReplacingWithoutBackLeavesTheStack) {
    manager->LoadScene(AppManager::MY_ART_SCREEN);
    // Loading the active screen again pushes it like any other, which is why MY_ART_SCREEN is on
    // the stack while also being shown.
    manager->LoadScene(AppManager::MY_ART_SCREEN);
    EXPECT_EQ(backStack(), (QStringList{AppManager::MAIN_SCENE, AppManager::MY_ART_SCREEN}));
    manager->LoadSceneWithoutBack(AppManager::EDIT_ARTWORK_SCREEN);
    EXPECT_EQ(active(), AppManager::EDIT_ARTWORK_SCREEN);
    // A count of one shows that the replaced scene was unloaded and not left underneath.
    EXPECT_EQ(scenes->loadedSceneCount(), 1);
    EXPECT_EQ(backStack(), (QStringList{AppManager::MAIN_SCENE, AppManager::MY_ART_SCREEN}));
}

TEST_F(NavigationTest, AnUnknownScreenIsALoggedErrorAndChangesNothing) {
    // This screen is not among those the fixture registers, so the load must fail.
    manager->LoadScene(AppManager::CREATING_ARTWORK_SCREEN);
    manager->LoadSceneWithoutBack(QStringLiteral("generatescreentxt2img"));
    EXPECT_EQ(active(), AppManager::MAIN_SCENE);
    EXPECT_EQ(scenes->loadedSceneCount(), 1);
    EXPECT_TRUE(AppManager::PREVIOUS_SCREEN.isEmpty());
    const QStringList errors = log.texts(Log::Level::Error);
    // ASSERT stops the test here on a wrong count, before the list is indexed below.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("'CreatingArtworkScreen'")))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[1].contains(QStringLiteral("'generatescreentxt2img'")))
        << errors[1].toStdString();
}

TEST_F(NavigationTest, AdditiveLoadGoesOnTopAndReportsWhenDone) {
    manager->LoadScene(AppManager::MY_ART_SCREEN);
    int calls = 0;
    manager->LoadSceneAdditiveAsync(AppManager::EDIT_ARTWORK_SCREEN, [&] { ++calls; });
    // The callback must not run inside the call itself, only in a later frame.
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(engine->runUntil([&] { return calls > 0; }, 1));
    // Extra frames give a repeated report the chance to show up in the count.
    engine->runFrames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(scenes->loadedSceneNames(),
              (QStringList{AppManager::MY_ART_SCREEN, AppManager::EDIT_ARTWORK_SCREEN}));
    // The added scene lies on top but does not become the active one, and the back stack still
    // holds only the step from MAIN_SCENE.
    EXPECT_EQ(active(), AppManager::MY_ART_SCREEN);
    EXPECT_EQ(backStack(), QStringList{AppManager::MAIN_SCENE});
    EXPECT_EQ(log.texts(Log::Level::Info).count(QStringLiteral("Scene fully loaded")), 1);
}

TEST_F(NavigationTest, AnAdditiveLoadOfAnUnknownScreenNeverReportsSuccess) {
    bool called = false;
    manager->LoadSceneAdditiveAsync(QStringLiteral("NoSuchScreen"), [&] { called = true; });
    // A load reports in a later frame, so some frames must pass before a callback that never came
    // means anything.
    engine->runFrames(5);
    EXPECT_FALSE(called);
    EXPECT_EQ(scenes->loadedSceneCount(), 1);
    EXPECT_EQ(log.texts(Log::Level::Info).count(QStringLiteral("Scene fully loaded")), 0);
    EXPECT_EQ(log.texts(Log::Level::Error).size(), 1);
}

} // namespace
} // namespace Tavelo::Testing
