/*
 * Loads, stacks, replaces and unloads scenes by name, and counts living controllers to see when
 * they are really deleted. A scene leaves the list of loaded scenes at once, while its controller
 * stays until the running frame ends, so the tests check the names first, run a frame and then
 * check the counts. The fixture registers a counting factory for each scene name. The last test
 * makes its own manager with a QML engine to cover layouts, which the fixture's manager does not
 * have.
 */
#include "platform/Log.h"
#include "platform/RuntimeFixture.h"

#include <QQmlEngine>
#include <QQuickItem>

using namespace Tavelo;
using Tavelo::Testing::RuntimeFixture;

namespace {

// A controller that counts how many of its kind are alive.
class CountedController : public QObject {
public:
    // The counter is held by reference, so it must outlive the controller, whose destructor still
    // writes to it.
    explicit CountedController(int& alive)
        : m_alive(alive) {
        ++m_alive;
    }
    ~CountedController() override { --m_alive; }

private:
    int& m_alive;
};

class SceneManagerTest : public RuntimeFixture {
protected:
    SceneManagerTest() {
        // The registry is static and outlives a single test, so it is cleared before this test's
        // factories are added.
        SceneRegistry::clear();
        for (const char* name :
             {"SplashScene", "MainScene", "UIMyArtScreen", "UIEditArtworkScreen"})
            SceneRegistry::add(name, {},
                               [this, name] { return new CountedController(alive[name]); });
    }
    ~SceneManagerTest() override {
        scenes.reset(); // its controllers count into `alive`, which goes first
        // The factories capture this fixture, so they must not stay in the registry after it is
        // gone.
        SceneRegistry::clear();
    }

    // Controllers hold references to these counters. A std::map does not move its elements when
    // others are added, so the references stay valid.
    std::map<QString, int> alive;
};

TEST_F(SceneManagerTest, SingleReplacesAllAndAdditiveStacksOnTop) {
    scenes->loadScene("UIMyArtScreen");
    scenes->loadScene("UIEditArtworkScreen", LoadSceneMode::Additive);
    EXPECT_EQ(scenes->loadedSceneNames(), QStringList({"UIMyArtScreen", "UIEditArtworkScreen"}));
    // The active scene is the one at the bottom of the stack. An additive load does not change it.
    EXPECT_EQ(scenes->activeSceneName(), "UIMyArtScreen");
    EXPECT_EQ(scenes->loadedSceneCount(), 2);

    // Unloaded at once, deleted when the frame ends: the caller may be a
    // handler of that scene.
    EXPECT_TRUE(scenes->unloadScene("UIEditArtworkScreen"));
    EXPECT_EQ(scenes->loadedSceneNames(), QStringList{"UIMyArtScreen"});
    EXPECT_EQ(alive["UIEditArtworkScreen"], 1);
    engine->runFrames(1);
    EXPECT_EQ(alive["UIEditArtworkScreen"], 0);
    EXPECT_EQ(scenes->activeSceneName(), "UIMyArtScreen");

    scenes->loadScene("UIEditArtworkScreen", LoadSceneMode::Additive);
    // Without a mode the load replaces everything, so both stacked scenes leave the list now and
    // their controllers go with the next frame.
    scenes->loadScene("MainScene");
    EXPECT_EQ(scenes->loadedSceneNames(), QStringList{"MainScene"});
    EXPECT_EQ(scenes->activeSceneName(), "MainScene");
    engine->runFrames(1);
    EXPECT_EQ(alive["UIMyArtScreen"] + alive["UIEditArtworkScreen"], 0);
    EXPECT_EQ(alive["MainScene"], 1);

    EXPECT_TRUE(scenes->unloadScene("MainScene"));
    // With no scene loaded the active name is empty, not the name of the last scene.
    EXPECT_EQ(scenes->activeSceneName(), "");
    EXPECT_EQ(scenes->loadedSceneCount(), 0);
}

TEST_F(SceneManagerTest, UnknownScenesAreLoggedErrorsAndChangeNothing) {
    scenes->loadScene("MainScene");
    Log::Capture log;
    scenes->loadScene("NoSuchScene");
    auto load = scenes->loadSceneAsync("NoSuchScene", LoadSceneMode::Single);
    EXPECT_FALSE(scenes->unloadScene("UIMyArtScreen"));
    // A failed load still returns an object, already done and failed before any frame, so a caller
    // waiting on it does not hang.
    EXPECT_TRUE(load->isDone() && load->failed());
    const QString error = "Scene 'NoSuchScene' couldn't be loaded because it has not been added to "
                          "the scene registry";
    EXPECT_EQ(log.texts(Log::Level::Error), QStringList({error, error}));
    EXPECT_EQ(log.texts(Log::Level::Warning),
              QStringList{"Scene 'UIMyArtScreen' cannot be unloaded: it is not loaded"});
    EXPECT_EQ(scenes->loadedSceneNames(), QStringList{"MainScene"});
}

TEST_F(SceneManagerTest, AnAsyncLoadHeldBackStopsAtNinetyPercentUntilAllowed) {
    scenes->loadScene("UIMyArtScreen");
    // The last argument holds back the activation. The load then waits at 0.9 however many frames
    // pass, and the scene is not listed as loaded.
    auto load = scenes->loadSceneAsync("UIEditArtworkScreen", LoadSceneMode::Additive, false);
    EXPECT_EQ(load->progress(), 0.0f);
    engine->runFrames(5);
    EXPECT_EQ(load->progress(), 0.9f);
    EXPECT_FALSE(load->isDone());
    EXPECT_FALSE(scenes->isLoaded("UIEditArtworkScreen"));

    load->setAllowSceneActivation(true);
    // One frame after the permission is enough to take the load from 0.9 to 1.0 and put the scene
    // on top of the stack.
    engine->runFrames(1);
    EXPECT_TRUE(load->isDone());
    EXPECT_FALSE(load->failed());
    EXPECT_EQ(load->progress(), 1.0f);
    EXPECT_EQ(scenes->loadedSceneNames(), QStringList({"UIMyArtScreen", "UIEditArtworkScreen"}));
}

TEST_F(SceneManagerTest, ARoutineOfAReplacedSceneFinishesItsStepAndEndsWithIt) {
    scenes->loadScene("SplashScene");
    QObject* splash = scenes->controller("SplashScene");
    bool stepFinished = false, resumedLater = false;
    engine->startRoutine(splash, [&]() -> Routine {
        co_await NextFrame{};
        // The routine replaces the scene that owns it. Deleting the controller at once would
        // destroy the routine in the middle of this step.
        scenes->loadScene("MainScene");
        stepFinished = alive["SplashScene"] == 1; // still alive until the step ends
        // The old controller is deleted at the end of this frame, so the routine is destroyed at
        // this wait and its last line is not reached.
        co_await NextFrame{};
        resumedLater = true;
    });
    engine->runFrames(3);
    EXPECT_TRUE(stepFinished);
    EXPECT_FALSE(resumedLater);
    EXPECT_EQ(alive["SplashScene"], 0);
    EXPECT_EQ(scenes->activeSceneName(), "MainScene");
}

TEST_F(SceneManagerTest, SurvivorsOutliveSceneChangesAndGoWithTheManager) {
    scenes->loadScene("MainScene");
    int survivorsAlive = 0;
    auto* appManager = new CountedController(survivorsAlive);
    // As a child of the scene's controller the object would be deleted with it. Marking it as a
    // survivor has to free it from that parent.
    appManager->setParent(scenes->controller("MainScene"));
    scenes->markSurvivesSceneChange(appManager);
    scenes->loadScene("UIMyArtScreen");
    engine->runFrames(1);
    EXPECT_EQ(alive["MainScene"], 0);
    EXPECT_EQ(survivorsAlive, 1);
    EXPECT_TRUE(scenes->survives(appManager));
    // No frame runs after this, so the manager's destructor must itself delete the survivors and
    // the controllers still loaded.
    scenes.reset();
    EXPECT_EQ(survivorsAlive, 0);
    EXPECT_EQ(alive["UIMyArtScreen"], 0);
}

TEST_F(SceneManagerTest, ALayoutGetsItsControllerAndABrokenOneIsLogged) {
    QTemporaryDir qmlDir;
    // The file is closed when the lambda returns, so the text is on disk before a scene loads it
    // by the returned address.
    auto writeQml = [&](const QString& name, const QByteArray& text) {
        QFile file(qmlDir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return QUrl::fromLocalFile(file.fileName()).toString();
    };
    SceneRegistry::add("Shown",
                       writeQml("Shown.qml",
                                "import QtQuick\nItem { required property QtObject controller\n"
                                "objectName: controller.objectName + \"Layout\" }\n"),
                       [] { return new QObject; });
    SceneRegistry::add("Broken", writeQml("Broken.qml", "import QtQuick\nItem { NoSuchType {} }\n"),
                       [] { return new QObject; });
    QQmlEngine qml;
    QQuickItem host;
    // Declared after the QML engine and the host item, so it is destroyed before them and can
    // still release its layouts.
    SceneManager withLayouts(&qml, &host);

    withLayouts.loadScene("Shown");
    ASSERT_NE(withLayouts.item("Shown"), nullptr);
    // The factory sets no name, so the "Shown" part shows that the manager names the controller
    // after its scene, and does so before the layout reads it.
    EXPECT_EQ(withLayouts.item("Shown")->objectName(), "ShownLayout");
    EXPECT_EQ(withLayouts.item("Shown")->parentItem(), &host);

    Log::Capture log;
    withLayouts.loadScene("Broken");
    EXPECT_EQ(withLayouts.item("Broken"), nullptr);
    EXPECT_TRUE(withLayouts.isLoaded("Broken")); // the controller still runs
    ASSERT_EQ(log.texts(Log::Level::Error).size(), 1);
    EXPECT_TRUE(log.texts(Log::Level::Error).first().contains("NoSuchType is not a type"));
    // The failed layout must not leave a half-built item under the host.
    EXPECT_TRUE(host.childItems().isEmpty());
}

} // namespace
