#pragma once

// The app's own window for tests that render screens or their parts with
// their layouts: SceneHost.qml (412 × 915, the Material style, the app's
// fonts and picture provider), its scene stack driven by a scene manager.
// With MUREVA_SCREENSHOT_DIR set (and a real display: run under xvfb-run with
// QT_QPA_PLATFORM=xcb) every shot is also saved there as a PNG for review.

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <memory>

namespace Tavelo::Testing {

class AppWindow {
public:
    // Opens the window and puts a manager of its scene stack into `scenes`
    // (the fixture's); when this goes, a manager without rendering takes
    // its place, so the layouts go before their QML engine. What survived
    // scene changes before the window (app-wide objects the fixture made
    // and deletes itself) moves to each manager in turn rather than going
    // with the one it was made under.
    AppWindow(Engine& engine, std::unique_ptr<SceneManager>& scenes);
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    QQuickWindow* window() const { return m_window; }
    QQmlApplicationEngine& qml() { return m_qml; }

    // A part of a screen on its own (a bar, a strip, a popup's layout): the
    // module's FILE made with `model` as its PROPERTY, shown on the window.
    // Null, and a test failure, when it does not build.
    std::unique_ptr<QQuickItem> create(const char* file, const char* property, QObject* model);

    // Real time for animations, layout and picture loads: events for about
    // `milliseconds`, the engine's clock keeping pace with them (so what
    // lasts a while on it, a notification, is still there after).
    void settle(int milliseconds = 400);
    // Settles, then saves the window as NAME.png when screenshots are asked for.
    void shoot(const QString& name);

    // Which logged warnings are problems: those of QML, JavaScript and Qt
    // (the screens' own modules warn of what their servers answer), or all.
    enum class Warnings { OfQml, All };
    // What a user would find wrong on the window: the logged problems and
    // the look problems of everything shown.
    QStringList problems(const Log::Capture& log, Warnings counted = Warnings::OfQml) const;
    // Shoots NAME and gives its problems, each led by the name.
    QStringList look(const QString& name, const Log::Capture& log,
                     Warnings counted = Warnings::OfQml);

private:
    void handOver(SceneManager& next) const;

    Engine& m_engine;
    std::unique_ptr<SceneManager>& m_scenes;
    QList<QPointer<QObject>> m_adopted;
    QQmlApplicationEngine m_qml;
    QQuickWindow* m_window = nullptr;
};

// The lines of `log` that mean a layout is broken: every error, and the
// warnings of QML, JavaScript and Qt's default category.
QStringList qmlProblems(const Log::Capture& log);

// What a user would find wrong below `item` (hidden items aside): a cut
// text, or a control (a mouse area, button, text field or item with a tap
// handler) smaller than 44 × 44 to touch.
QStringList lookProblems(const QQuickItem* item);

} // namespace Tavelo::Testing
