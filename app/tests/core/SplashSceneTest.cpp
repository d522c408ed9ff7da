/*
 * Runs the splash scene on the fixture's engine and records what it shows until it gives way to
 * the main scene. `startSplash()` loads the scene, and `followSplash()` samples it frame by frame
 * into `shown` and `events`, which the tests compare with whole expected sequences. The state of
 * `CloudServicesManager` before or during the run decides which sequence appears.
 */
#include "core/SplashScene.h"

#include "core/AnalyticsManager.h"
#include "core/AppManager.h"
#include "core/CloudServicesManager.h"
#include "core/CoreFixture.h"
#include "ui/UIPicture.h"

namespace Tavelo::Testing {
namespace {

class SplashSceneTest : public CoreFixture {
protected:
    SplashSceneTest() {
        registerScenes();
        new AnalyticsManager;
    }

    void startSplash() {
        scenes->loadScene(AppManager::SPLASH_SCENE);
        splash = qobject_cast<SplashScene*>(scenes->controller(AppManager::SPLASH_SCENE));
        ASSERT_TRUE(splash);
    }

    // Runs the splash until it hands over, noting each new value the bar
    // shows (sampled after the bar's own per-frame step) and the engine time
    // at which each analytics line appeared.
    void followSplash() {
        // Passed to `onFrame` along with a callback that holds references to this function's
        // locals, and destroyed when the function returns.
        QObject sampler;
        const auto sample = [&] {
            noteEvents();
            if (splash->async) {
                EXPECT_FLOAT_EQ(splash->slider->fillAmount(), splash->_nowprocess / 100.0f);
            }
            // A value that stays for several frames is listed once, so the list shows the order of
            // values and not how long each lasted.
            if (shown.isEmpty() || shown.last() != splash->_nowprocess)
                shown.append(splash->_nowprocess);
        };
        // Catches the value set while loading, before a frame has run. Without it the leading 0 or
        // 15 in the expected lists could be missed.
        sample();
        engine->onFrame(&sampler, [&] {
            // The splash can be destroyed during a frame, before this callback gets its turn.
            if (splash)
                sample();
        });
        EXPECT_TRUE(engine->runUntil([&] { return splash.isNull(); }, 10))
            << "the splash never handed over";
        // Lines logged in the frame that destroyed the splash were not sampled, so the log is read
        // once more.
        noteEvents();
    }

    void noteEvents() {
        for (const QString& text :
             log.texts(Log::Level::Info).filter(QStringLiteral("LogSimpleEvent")))
            if (!events.contains(text))
                events.insert(text, engine->time());
    }

    // Includes `to` when the steps land on it: `climb(5, 50, 5)` gives ten values, 5, 10 and so on
    // to 50.
    static QList<int> climb(int from, int to, int step) {
        QList<int> values;
        for (int v = from; v <= to; v += step)
            values.append(v);
        return values;
    }

    QPointer<SplashScene> splash;
    QList<int> shown;
    QMap<QString, double> events;
};

TEST_F(SplashSceneTest, ServicesReadyAtOnceClimbFromEightyOnePercentPerFrame) {
    (new CloudServicesManager)->markInitialized();
    startSplash();
    followSplash();
    // 0, then 80 to 100 in ones: 22 values, with none of the waiting steps between.
    EXPECT_EQ(shown, QList<int>{0} + climb(80, 100, 1));
    ASSERT_EQ(events.keys(), QStringList{QStringLiteral("LogSimpleEvent ns_config_success")});
    EXPECT_EQ(events.first(), 0.0);
    EXPECT_EQ(scenes->activeSceneName(), AppManager::MAIN_SCENE);
    EXPECT_EQ(scenes->loadedSceneCount(), 1);
}

TEST_F(SplashSceneTest, ServicesThatNeverComeUpGetTenWaitsThenTheMainSceneAllTheSame) {
    new CloudServicesManager;
    startSplash();
    followSplash();
    EXPECT_EQ(shown, climb(5, 50, 5) + climb(80, 100, 1));
    ASSERT_EQ(events.keys(), QStringList{QStringLiteral("LogSimpleEvent ns_config_failed")});
    // Ten waits end at 5 seconds, half a second each. The tolerance is one frame at 60 frames per
    // second.
    EXPECT_NEAR(events.first(), 5.0, 1.0 / 60);
    EXPECT_EQ(scenes->activeSceneName(), AppManager::MAIN_SCENE);
}

TEST_F(SplashSceneTest, ServicesComingUpMidwayStopTheWaiting) {
    auto* services = new CloudServicesManager;
    startSplash();
    // Waits begin at 0, 0.5 and 1.0 seconds, so at 1.2 the bar stands at 3 × 5 = 15. Sampling
    // starts only after this, which is why 5 and 10 are not in the list.
    engine->advance(1.2);
    services->markInitialized();
    followSplash();
    EXPECT_EQ(shown, QList<int>{15} + climb(80, 100, 1));
    EXPECT_TRUE(log.contains(Log::Level::Info, QStringLiteral("LogSimpleEvent ns_config_success")));
    EXPECT_FALSE(log.contains(Log::Level::Info, QStringLiteral("LogSimpleEvent ns_config_failed")));
}

TEST_F(SplashSceneTest, StartingShowsTheVersionAndSetsTheFrameRate) {
    // Starts from a different rate, so that the 60 below must come from the splash.
    engine->setTargetFrameRate(30);
    startSplash();
    EXPECT_EQ(splash->version()->versionText->text(), QStringLiteral("Ver 1.0.0"));
    EXPECT_EQ(engine->targetFrameRate(), 60);
}

} // namespace
} // namespace Tavelo::Testing
