// The composition root of the app: options, the data folder, the preference
// store, the engine, the QML engine with the window and the scene manager;
// then the app's own start-up (core/) takes over.

#include "generation/AiData.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/ItemMap.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/SceneManager.h"
#include "platform/SelfTest.h"
#include "platform/ServerAddresses.h"
#include "ui/Fonts.h"
#include "ui/PictureImageProvider.h"
#include "ui/UIPicture.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <cstring>

// A statically linked QML plugin has to be named somewhere in the program; without this reference
// the linker may drop it and the QML engine would not find its types.
Q_IMPORT_QML_PLUGIN(MurevaPlugin)

using namespace Tavelo;

namespace {

// After parseOptions, screenshotScene and screenshotFile are either both filled or both empty, so
// main tests the scene name alone to see whether a screenshot was asked for.
struct Options {
    QString dataDir;
    QString cloudUrl;
    bool selfTest = false;
    bool startupTime = false;
    QString screenshotScene;
    QString screenshotFile;
    double screenshotDelay = 1.0;
};

// Searches the raw arguments because main needs the answer before QGuiApplication exists, while
// the full parser runs only after that. The match is on the whole argument, and argv[0], the
// program's name, is skipped.
bool hasArgument(int argc, char* argv[], const char* name) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

Options parseOptions(const QGuiApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Mureva: make pictures with diffusion models."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("The private data folder."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption cloudUrl(
        QStringLiteral("cloud-url"),
        QStringLiteral("The back end's address (else TAVELO_CLOUD_URL, else the build's)."),
        QStringLiteral("URL"));
    const QCommandLineOption selfTest(
        QStringLiteral("self-test"),
        QStringLiteral("Load every scene's QML offscreen and exit; non-zero on "
                       "any QML warning or error."));
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Show SCENE, save the window to FILE (PNG) and exit."),
        QStringLiteral("SCENE=FILE"));
    const QCommandLineOption delay(
        QStringLiteral("screenshot-delay"),
        QStringLiteral("Seconds to let the scene settle before the screenshot."),
        QStringLiteral("SECONDS"), QStringLiteral("1.0"));
    const QCommandLineOption startupTime(
        QStringLiteral("startup-time"),
        QStringLiteral("Print the time to the first rendered frame and exit."));
    parser.addOptions({dataDir, cloudUrl, selfTest, screenshot, delay, startupTime});
    // Ends the process itself for --help, --version and unknown options, so the lines below see
    // only a valid command line.
    parser.process(app);

    Options options;
    options.dataDir = parser.value(dataDir);
    options.cloudUrl = parser.value(cloudUrl);
    options.selfTest = parser.isSet(selfTest);
    options.startupTime = parser.isSet(startupTime);
    // Text that is not a number becomes 0, which means a screenshot without extra waiting.
    options.screenshotDelay = parser.value(delay).toDouble();
    if (parser.isSet(screenshot)) {
        const QString value = parser.value(screenshot);
        // Splits at the first '=' only: "Main=out=1.png" gives the scene "Main" and the file
        // "out=1.png". A missing half leaves one of the two empty and ends the program with code
        // 2.
        options.screenshotScene = value.section(QLatin1Char('='), 0, 0);
        options.screenshotFile = value.section(QLatin1Char('='), 1);
        if (options.screenshotScene.isEmpty() || options.screenshotFile.isEmpty()) {
            qCritical("--screenshot wants SCENE=FILE");
            ::exit(2);
        }
    }
    return options;
}

// After the window showed its first frame: either report the start-up time
// or take the screenshot, then quit.
void finishAfterFirstFrame(QQuickWindow* window, const Options& options,
                           const QElapsedTimer& sinceMain) {
    // frameSwapped can be emitted on the render thread; with the window as context the lambda runs
    // on the window's own thread. The options are copied, but sinceMain is held by reference, so
    // the timer must outlive the event loop, as the one in main does. The connection is
    // single-shot, since later frames would otherwise start further screenshots.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window, options, &sinceMain] {
            // The start-up time wins when both options are given: it quits here and no screenshot
            // is taken.
            if (options.startupTime) {
                QTextStream(stdout)
                    << "first frame after " << sinceMain.nsecsElapsed() / 1e6 << " ms since main\n";
                QCoreApplication::quit();
                return;
            }
            // Seconds become whole milliseconds, so 1.5 waits 1500 ms. The exit code then tells a
            // calling script whether the file was written: 0 for saved, 1 for not.
            QTimer::singleShot(int(options.screenshotDelay * 1000), window, [window, options] {
                const bool saved = window->grabWindow().save(options.screenshotFile, "PNG");
                QTextStream(stdout)
                    << (saved ? "saved " : "could not save ") << options.screenshotFile
                    << " showing " << SceneManager::instance().activeSceneName() << "\n";
                QCoreApplication::exit(saved ? 0 : 1);
            });
        },
        Qt::SingleShotConnection);
}

} // namespace

int main(int argc, char* argv[]) {
    QElapsedTimer sinceMain;
    sinceMain.start();
    // The self-test only loads; it needs no screen.
    if (hasArgument(argc, argv, "--self-test") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt chooses its platform plugin in this constructor, so the variable above has to be set
    // earlier. A platform the user has already chosen is left alone.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Mureva"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tavelo"));
    QGuiApplication::setApplicationVersion(QStringLiteral(MUREVA_VERSION));
    const Options options = parseOptions(app);

    // The style has to be chosen before any QML that uses Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    loadFonts();
    registerScenes();
    if (!options.cloudUrl.isEmpty())
        ServerAddresses::setCloudUrl(QUrl(options.cloudUrl));
    // Read after the --cloud-url override has been stored, so the order of these two steps must
    // stay.
    AiData::CLOUD_FUNCTION_BASE_URL = ServerAddresses::generationBaseUrl();
    DataFolder::setPath(options.dataDir.isEmpty() ? DataFolder::path() : options.dataDir);
    // Built after setPath, because it takes the folder's path once, here. As a local of main it
    // outlives the event loop, which the save on quitting relies on.
    PreferenceStore preferences(DataFolder::path());
    Engine engine(options.selfTest ? Engine::Mode::Manual : Engine::Mode::Window);

    QQmlApplicationEngine qml;
    // The QML engine takes ownership of the provider. It is added before loading so that the first
    // scene file can already ask for its pictures.
    qml.addImageProvider(QLatin1String(UIPicture::PROVIDER), new PictureImageProvider);
    qml.load(QUrl(QStringLiteral("qrc:/Mureva/SceneHost.qml")));
    // A QML file that fails to load leaves no root object, and a root that is not a window makes
    // the cast null; both end in the error below.
    auto* window = qml.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(qml.rootObjects().first());
    if (!window) {
        Log::error(QStringLiteral("The app window could not be created"));
        return 1;
    }
    writeItemMapIfAsked(window);
    auto* stack = window->findChild<QQuickItem*>(QStringLiteral("sceneStack"));

    // Leaves before the scene manager and the cloud services are created, and without entering
    // app.exec(). The result of runSelfTest becomes the exit code.
    if (options.selfTest) {
        QTextStream out(stdout);
        return runSelfTest(qml, stack, out);
    }

    // Has to exist before startApp, which reaches it through SceneManager::instance() to load the
    // splash.
    SceneManager scenes(&qml, stack);
    startApp();
    // The requested scene is loaded on top of the normal start, unless start-up has already made
    // it the active one.
    if (!options.screenshotScene.isEmpty() && scenes.activeSceneName() != options.screenshotScene)
        scenes.loadScene(options.screenshotScene);
    if (options.startupTime || !options.screenshotScene.isEmpty())
        finishAfterFirstFrame(window, options, sinceMain);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&preferences] { preferences.save(); });
    return app.exec();
}
