#pragma once

// What a test of app logic runs on: a Qt application (offscreen), a fresh
// data folder with its preference store, the manual-clock engine and a scene
// manager without rendering. Header-only so every test area can use it.

#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/PreferenceStore.h"
#include "platform/SceneManager.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace Tavelo::Testing {

// One QGuiApplication for the whole test program, made on first use.
inline QGuiApplication& qtApp() {
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "mureva_tests";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

class RuntimeFixture : public ::testing::Test {
protected:
    RuntimeFixture() {
        qtApp();
        DataFolder::setPath(dataDir.path());
        prefs = std::make_unique<PreferenceStore>(dataDir.path());
        engine = std::make_unique<Engine>(Engine::Mode::Manual);
        scenes = std::make_unique<SceneManager>();
    }
    ~RuntimeFixture() override {
        scenes.reset();
        engine.reset();
        prefs.reset();
    }

    // Reopens the preference store on the same folder, as a new run would.
    void reopenPreferences() {
        prefs.reset();
        prefs = std::make_unique<PreferenceStore>(dataDir.path());
    }

    QTemporaryDir dataDir;
    std::unique_ptr<PreferenceStore> prefs;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<SceneManager> scenes;
};

} // namespace Tavelo::Testing
