/*
 * Opens the app's scene window for tests, puts QML items into it and looks for visible faults. The
 * constructor loads style, fonts and the host window, then replaces the caller's scene manager
 * with one bound to the window's stack; the destructor puts a manager without a window in its
 * place. look() combines the checks: it lets the scene settle, saves a picture if a folder is set,
 * and returns the problems found under the screen's name.
 */
#include "support/AppWindow.h"

#include "ui/Fonts.h"
#include "ui/PictureImageProvider.h"
#include "ui/UIPicture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>
#include <gtest/gtest.h>

// Pulls in the statically linked QML module, and has to stand at global scope, outside the
// namespaces below.
Q_IMPORT_QML_PLUGIN(MurevaPlugin)

namespace Tavelo::Testing {

namespace {

// The constructor waits for exactly this height. If the host window settles on another one, each
// window costs the full waiting limit.
constexpr int WINDOW_HEIGHT = 915;
constexpr int EXPOSE_LIMIT_MS = 5000;
// Width and height must each reach it: an item of 120 by 40 is reported as too small.
constexpr qreal SMALLEST_TARGET = 44;

// Once per program: the style cannot change after Controls loaded.
bool styleAndFonts() {
    // The static keeps the first result, so if the fonts fail to load, each window opened later
    // reports it too.
    static const bool loaded = [] {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        return loadFonts();
    }();
    return loaded;
}

// An item that takes taps through a handler of its own rather than being a
// control.
bool tappable(const QQuickItem* item) {
    // Handlers are plain objects and not items, so they are found in children() and not in
    // childItems(). A disabled handler does not count.
    for (const QObject* child : item->children())
        if (child->inherits("QQuickTapHandler") && child->property("enabled").toBool())
            return true;
    return false;
}

} // namespace

AppWindow::AppWindow(Engine& engine, std::unique_ptr<SceneManager>& scenes)
    : m_engine(engine)
    , m_scenes(scenes) {
    EXPECT_TRUE(styleAndFonts()) << "the app's fonts did not load";
    // The QML engine takes ownership of the provider.
    m_qml.addImageProvider(QLatin1String(UIPicture::PROVIDER), new PictureImageProvider);
    // A test's own QML outside the module (a stand-in screen) imports it with
    // its QML types too; the module's files find them beside themselves.
    m_qml.addImportPath(QStringLiteral("qrc:/"));
    m_qml.load(QUrl(QStringLiteral("qrc:/Mureva/SceneHost.qml")));
    // If loading failed the list is empty, value(0) gives null and the cast passes it on to the
    // check below.
    m_window = qobject_cast<QQuickWindow*>(m_qml.rootObjects().value(0));
    if (!m_window) {
        // This does not stop the test, and the caller's manager stays in place. The other methods
        // therefore check m_window before they use it.
        ADD_FAILURE() << "SceneHost.qml gave no window";
        return;
    }
    // Layouts size themselves from the window, which a display may resize
    // only after showing it; window events come in real time.
    QElapsedTimer waited;
    waited.start();
    // Running out of time is not a failure here; the window is then used as it is.
    while (!(m_window->isExposed() && m_window->contentItem()->height() == WINDOW_HEIGHT) &&
           waited.elapsed() < EXPOSE_LIMIT_MS)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    auto shown = std::make_unique<SceneManager>(
        &m_qml, m_window->findChild<QQuickItem*>(QStringLiteral("sceneStack")));
    // The outgoing manager keeps its survivors in a child of that name.
    const QObject* survivors = m_scenes ? m_scenes->findChild<QObject*>(QStringLiteral("survivors"),
                                                                        Qt::FindDirectChildrenOnly)
                                        : nullptr;
    // The objects are listed first and handed over afterwards, since a hand-over that gives them a
    // new parent would change the list being walked.
    if (survivors)
        for (QObject* object : survivors->children())
            m_adopted.append(object);
    handOver(*shown);
    // The assignment destroys the old manager together with its children, so the survivors must
    // have been handed over by now.
    m_scenes = std::move(shown);
}

// The scene stack goes away with the window, so no manager bound to it may stay behind. The
// adopted objects move on to the plain one first.
AppWindow::~AppWindow() {
    auto plain = std::make_unique<SceneManager>();
    handOver(*plain);
    m_scenes = std::move(plain);
}

// An adopted object may have been destroyed in the meantime; its QPointer is then null and it is
// skipped.
void AppWindow::handOver(SceneManager& next) const {
    for (const QPointer<QObject>& object : m_adopted)
        if (object)
            next.markSurvivesSceneChange(object);
}

std::unique_ptr<QQuickItem> AppWindow::create(const char* file, const char* property,
                                              QObject* model) {
    QQmlComponent component(&m_qml, QUrl(QStringLiteral("qrc:/Mureva/") + QLatin1String(file)));
    // The property is set while the object is being created, so a required property is satisfied
    // and bindings never run without the model.
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{QLatin1String(property), QVariant::fromValue(model)}}));
    EXPECT_TRUE(object) << file << ": " << component.errorString().toStdString();
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(object.release()));
    if (item && m_window)
        item->setParentItem(m_window->contentItem());
    return item;
}

void AppWindow::settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    const double start = m_engine.time();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents();
        // Moves the engine up to real time and not by a fixed step. With a start at 10.0, 250 ms
        // elapsed and the engine at 10.2, it advances by 0.05.
        m_engine.advance(start + double(timer.elapsed()) / 1000 - m_engine.time());
    }
}

void AppWindow::shoot(const QString& name) {
    // Comes before the folder check, so a run without screenshots goes through the same frames as
    // one with them.
    settle();
    const QString folder = qEnvironmentVariable("MUREVA_SCREENSHOT_DIR");
    if (folder.isEmpty() || !m_window)
        return;
    QDir().mkpath(folder);
    EXPECT_TRUE(m_window->grabWindow().save(QDir(folder).filePath(name + QStringLiteral(".png"))))
        << name.toStdString();
}

QStringList AppWindow::problems(const Log::Capture& log, Warnings counted) const {
    // With Warnings::All the log's warnings and errors all count; otherwise only those that
    // qmlProblems() picks out.
    QStringList found = counted == Warnings::All
                            ? log.texts(Log::Level::Warning) + log.texts(Log::Level::Error)
                            : qmlProblems(log);
    if (m_window)
        found << lookProblems(m_window->contentItem());
    return found;
}

QStringList AppWindow::look(const QString& name, const Log::Capture& log, Warnings counted) {
    // Has to come first, because it settles the scene: the checks then see the final layout and
    // the log lines written on the way.
    shoot(name);
    QStringList found = problems(log, counted);
    for (QString& problem : found)
        problem.prepend(name + QStringLiteral(": "));
    return found;
}

// Errors count whatever their category, warnings only if they come from QML or script. A warning
// from "qt.qml.binding" is kept, one from "qt.network" is not.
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
    // Ends the walk for the whole subtree, since the children of an invisible or fully transparent
    // item cannot be seen either.
    if (!item->isVisible() || item->opacity() == 0)
        return problems;
    // Names the item in the messages, as in QQuickText 'Sign in'. Items without a text property
    // get empty quotes.
    const QString what = QString::fromLatin1(item->metaObject()->className()) + " '" +
                         item->property("text").toString() + "'";
    if (item->inherits("QQuickText") && item->property("truncated").toBool())
        problems << "cut text: " + what;
    // Sliders and dropdowns are dragged and tapped as much as any button.
    const bool control = item->inherits("QQuickMouseArea") ||
                         item->inherits("QQuickAbstractButton") ||
                         item->inherits("QQuickTextInput") || item->inherits("QQuickSlider") ||
                         item->inherits("QQuickComboBox") || tappable(item);
    // A button's own touch area is the button's size, checked on the button.
    const QQuickItem* parent = item->parentItem();
    // One side below the limit is enough. Only the direct parent is looked at, so a touch area
    // nested deeper in a button is measured by itself.
    if (control && (item->width() < SMALLEST_TARGET || item->height() < SMALLEST_TARGET) &&
        !(parent && parent->inherits("QQuickAbstractButton")))
        problems << QStringLiteral("small target %1x%2: ").arg(item->width()).arg(item->height()) +
                        what;
    for (const QQuickItem* child : item->childItems())
        problems << lookProblems(child);
    return problems;
}

} // namespace Tavelo::Testing
