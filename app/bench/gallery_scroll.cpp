// Frame times of My Art in a real window while scrolling through 200 cards
// whose thumbnails load as they come near (run under xvfb-run with
// QT_QPA_PLATFORM=xcb). The grid holds ten pages; it is scrolled from top to
// bottom at 1,500 px/s and back, and every frame's time is kept: the time
// between two frames shown, and the time the frame's own work took (from
// the frame's synchronising to its swap). Prints their distributions.

#include "GalleryArtworks.h"
#include "core/AppManager.h"
#include "generation/ArtworkStore.h"
#include "platform/Engine.h"
#include "platform/PreferenceStore.h"
#include "platform/SceneManager.h"
#include "screens/gallery/MyArtScenes.h"
#include "screens/gallery/UIMyArtScreen.h"
#include "ui/Fonts.h"
#include "ui/PictureImageProvider.h"
#include "ui/UIPicture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>

Q_IMPORT_QML_PLUGIN(MurevaPlugin)

using namespace Tavelo;

namespace {

constexpr double SPEED = 1500; // px per second
constexpr int CARDS = 200;

void printDistribution(QTextStream& out, const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) {
        return ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))];
    };
    const auto over = std::count_if(ms.begin(), ms.end(), [](double t) { return t >= 16.0; });
    out << what << ": frames " << ms.size() << ", p50 " << at(0.5) << " ms, p90 " << at(0.9)
        << " ms, p99 " << at(0.99) << " ms, max " << ms.back() << " ms, at or over 16 ms " << over
        << "\n";
}

// Scenes are items of the window, not its QObject children.
QQuickItem* findItem(QQuickItem* item, const QString& name) {
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    loadFonts();
    registerMyArtScenes();
    QTemporaryDir folder;
    DataFolder::setPath(folder.path());
    PreferenceStore preferences(folder.path());
    Engine engine(Engine::Mode::Window);
    QQmlApplicationEngine qml;
    qml.addImageProvider(QLatin1String(UIPicture::PROVIDER), new PictureImageProvider);
    qml.load(QUrl(QStringLiteral("qrc:/Mureva/SceneHost.qml")));
    auto* window = qobject_cast<QQuickWindow*>(qml.rootObjects().value(0));
    if (!window)
        return 1;
    SceneManager scenes(&qml, window->findChild<QQuickItem*>(QStringLiteral("sceneStack")));
    new AppManager;
    auto* store = new ArtworkStore;
    store->setMyArtworkList(Bench::galleryArtworks(CARDS, true));
    scenes.loadScene(AppManager::MY_ART_SCREEN);
    auto* screen = qobject_cast<UIMyArtScreen*>(scenes.controller(AppManager::MY_ART_SCREEN));
    QQuickItem* grid = findItem(window->contentItem(), QStringLiteral("myArtGrid"));
    if (!screen || !grid)
        return 1;

    QTextStream out(stdout);
    std::vector<double> intervals;
    std::vector<double> work;
    QElapsedTimer clock;
    clock.start();
    qint64 lastSwap = -1;
    qint64 syncStart = 0;
    double direction = 1;
    bool scrolling = false;
    int passes = 0;
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [&] { syncStart = clock.nsecsElapsed(); }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (scrolling && lastSwap >= 0) {
            intervals.push_back(double(now - lastSwap) / 1e6);
            work.push_back(double(now - syncStart) / 1e6);
            const double range = grid->property("contentHeight").toDouble() - grid->height();
            double y = grid->property("contentY").toDouble() +
                       direction * SPEED * double(now - lastSwap) / 1e9;
            if (y >= range || y <= 0) {
                y = std::clamp(y, 0.0, range);
                direction = -direction;
                ++passes;
            }
            grid->setProperty("contentY", y);
        }
        lastSwap = now;
        window->update();
        if (passes == 2) {
            printDistribution(out, "between frames", intervals);
            printDistribution(out, "frame work (sync to swap)", work);
            out.flush();
            QCoreApplication::quit();
        }
    });
    // Ten pages, then the scrolling starts once the first thumbnails are in.
    QTimer::singleShot(500, window, [&] {
        while (screen->cards().size() < CARDS)
            screen->ShowMoreRecords();
        out << "cards " << screen->cards().size() << ", grid height "
            << grid->property("contentHeight").toDouble() << " px\n";
        QTimer::singleShot(500, window, [&] {
            scrolling = true;
            window->update();
        });
    });
    QTimer::singleShot(120'000, &app, &QCoreApplication::quit);
    return app.exec();
}
