#include "support/AppWindow.h"

#include "ui/Fonts.h"
#include "ui/PictureImageProvider.h"
#include "ui/UIPicture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(MurevaPlugin)

namespace Tavelo::Testing {

namespace {

constexpr int WINDOW_HEIGHT = 915;
constexpr int EXPOSE_LIMIT_MS = 5000;
constexpr qreal SMALLEST_TARGET = 44;

// Once per program: the style cannot change after Controls loaded.
bool styleAndFonts() {
    static const bool loaded = [] {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        return loadFonts();
    }();
    return loaded;
}

} // namespace

AppWindow::AppWindow(Engine& engine, std::unique_ptr<SceneManager>& scenes)
    : _engine(engine)
    , _scenes(scenes) {
    EXPECT_TRUE(styleAndFonts()) << "the app's fonts did not load";
    _qml.addImageProvider(QLatin1String(UIPicture::PROVIDER), new PictureImageProvider);
    _qml.load(QUrl(QStringLiteral("qrc:/Mureva/SceneHost.qml")));
    _window = qobject_cast<QQuickWindow*>(_qml.rootObjects().value(0));
    if (!_window) {
        ADD_FAILURE() << "SceneHost.qml gave no window";
        return;
    }
    // Layouts size themselves from the window, which a display may resize
    // only after showing it; window events come in real time.
    QElapsedTimer waited;
    waited.start();
    while (!(_window->isExposed() && _window->contentItem()->height() == WINDOW_HEIGHT) &&
           waited.elapsed() < EXPOSE_LIMIT_MS)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    _scenes = std::make_unique<SceneManager>(
        &_qml, _window->findChild<QQuickItem*>(QStringLiteral("sceneStack")));
}

AppWindow::~AppWindow() {
    _scenes = std::make_unique<SceneManager>();
}

void AppWindow::settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents();
        _engine.runFrames(1);
    }
}

void AppWindow::shoot(const QString& name) {
    settle();
    const QString folder = qEnvironmentVariable("MUREVA_SCREENSHOT_DIR");
    if (folder.isEmpty() || !_window)
        return;
    QDir().mkpath(folder);
    EXPECT_TRUE(_window->grabWindow().save(QDir(folder).filePath(name + QStringLiteral(".png"))))
        << name.toStdString();
}

QStringList AppWindow::problems(const Log::Capture& log) const {
    QStringList found = qmlProblems(log);
    if (_window)
        found << lookProblems(_window->contentItem());
    return found;
}

QStringList qmlProblems(const Log::Capture& log) {
    QStringList found;
    for (const Log::Line& line : log.lines())
        if (line.level == Log::Level::Error ||
            (line.level == Log::Level::Warning &&
             (line.category == "qml" || line.category == "js" || line.category == "default" ||
              line.category.startsWith("qt.qml"))))
            found.append(line.text);
    return found;
}

QStringList lookProblems(const QQuickItem* item) {
    QStringList problems;
    if (!item->isVisible() || item->opacity() == 0)
        return problems;
    const QString what = QString::fromLatin1(item->metaObject()->className()) + " '" +
                         item->property("text").toString() + "'";
    if (item->inherits("QQuickText") && item->property("truncated").toBool())
        problems << "cut text: " + what;
    const bool control = item->inherits("QQuickMouseArea") ||
                         item->inherits("QQuickAbstractButton") ||
                         item->inherits("QQuickTextInput");
    // A button's own touch area is the button's size, checked on the button.
    const QQuickItem* parent = item->parentItem();
    if (control && (item->width() < SMALLEST_TARGET || item->height() < SMALLEST_TARGET) &&
        !(parent && parent->inherits("QQuickAbstractButton")))
        problems << QStringLiteral("small target %1x%2: ").arg(item->width()).arg(item->height()) +
                        what;
    for (const QQuickItem* child : item->childItems())
        problems << lookProblems(child);
    return problems;
}

} // namespace Tavelo::Testing
