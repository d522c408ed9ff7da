#include "platform/painting/PaintLayer.h"
#include "platform/painting/PaintTouchArea.h"
#include "screens/generate/TwoFingerControl.h"
#include "screens_inpaint/InpaintFixture.h"
#include "ui/Fonts.h"
#include "ui/PictureImageProvider.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(MurevaPlugin)

namespace Tavelo::Testing {
namespace {

// The editor with its layout in the app's window: the wiring from pointer
// events to the mask, whatever the zoom. With MUREVA_SCREENSHOT_DIR set (and
// a real display: run it under Xvfb) each state is saved there as a PNG.
class InpaintLayoutTest : public InpaintFixture {
protected:
    InpaintLayoutTest()
        : InpaintFixture(false) {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        loadFonts();
        qml = std::make_unique<QQmlApplicationEngine>();
        qml->addImageProvider(QLatin1String(UIPicture::PROVIDER), new PictureImageProvider);
        qml->load(QUrl(QStringLiteral("qrc:/Mureva/SceneHost.qml")));
        window = qobject_cast<QQuickWindow*>(qml->rootObjects().value(0));
        EXPECT_NE(window, nullptr);
        scenes = std::make_unique<SceneManager>(
            qml.get(), window->findChild<QQuickItem*>(QStringLiteral("sceneStack")));
        startUp();
    }
    ~InpaintLayoutTest() override {
        scenes.reset();
        qml.reset();
    }

    void settle(int ms = 300) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            QCoreApplication::processEvents();
            engine->runFrames(1);
        }
    }
    void shoot(const QString& name) {
        settle();
        const QString dir = qEnvironmentVariable("MUREVA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        EXPECT_TRUE(
            window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
    void mouse(QEvent::Type type, QPointF at) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, window->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QGuiApplication::sendEvent(window, &event);
    }
    template <typename T>
    T* item(const char* name) const {
        return scenes->item(AppManager::INPAINT_SCREEN)->findChild<T*>(QLatin1String(name));
    }
    QStringList problems() const {
        QStringList found;
        for (const Log::Line& line : log.lines())
            if (line.level == Log::Level::Error ||
                (line.level == Log::Level::Warning &&
                 (line.category == "qml" || line.category == "js" || line.category == "default" ||
                  line.category.startsWith("qt.qml"))))
                found.append(line.text);
        return found;
    }

    std::unique_ptr<QQmlApplicationEngine> qml;
    QQuickWindow* window = nullptr;
};

TEST_F(InpaintLayoutTest, OneFingerPaintsWhereItIsOnThePictureAndTwoFingersOnlyZoom) {
    previewPicture(512, 768);
    UIInpaintScreen* screen = openEditor(std::nullopt);
    ASSERT_TRUE(screen && screen->isPainting());
    auto* paintable = item<QQuickItem>("paintable");
    auto* touch = item<PaintTouchArea>("paintTouchArea");
    ASSERT_TRUE(paintable && touch);
    const QRectF sketch =
        item<QQuickItem>("sketchArea")
            ->mapRectToScene(QRectF({0, 0}, item<QQuickItem>("sketchArea")->size()));
    // Fitted: the full width, in the picture's shape.
    EXPECT_DOUBLE_EQ(paintable->width(), sketch.width());
    EXPECT_DOUBLE_EQ(paintable->height(), sketch.width() * 768 / 512);
    shoot(QStringLiteral("inpaint-start"));

    // Two fingers spread to twice their distance about the sketch centre.
    const QPointF centre = sketch.center();
    touch->pointerDown(1, centre - QPointF(50, 0));
    touch->pointerDown(2, centre + QPointF(50, 0));
    touch->pointersMoved({{1, centre - QPointF(100, 0)}, {2, centre + QPointF(100, 0)}});
    touch->pointerUp(1);
    touch->pointerUp(2);
    EXPECT_DOUBLE_EQ(paintable->scale(), 2);
    EXPECT_EQ(screen->maskLayer->readPixels({0, 0, 512, 768}).pixel(256, 384), qRgb(0, 0, 0));
    EXPECT_TRUE(screen->paintManager->history()->stepCount() == 0);

    // A mouse stroke on the zoomed picture, through the window's event delivery.
    const QRectF shown = paintable->mapRectToScene(QRectF({0, 0}, paintable->size()));
    const auto pictureAt = [&](QPointF scene) {
        return QPoint(int((scene.x() - shown.left()) / shown.width() * 512),
                      int((scene.y() - shown.top()) / shown.height() * 768));
    };
    const QPointF from = centre + QPointF(-60, -40), to = centre + QPointF(60, -40);
    mouse(QEvent::MouseButtonPress, from);
    for (int step = 1; step <= 6; ++step)
        mouse(QEvent::MouseMove, from + (to - from) * step / 6);
    mouse(QEvent::MouseButtonRelease, to);
    const QImage mask = screen->maskLayer->readPixels({0, 0, 512, 768});
    for (const QPointF& at : {from, (from + to) / 2, to})
        EXPECT_EQ(mask.pixel(pictureAt(at)), qRgb(255, 255, 255)) << at.x() << "," << at.y();
    EXPECT_EQ(mask.pixel(pictureAt(centre + QPointF(0, 60))), qRgb(0, 0, 0));
    shoot(QStringLiteral("inpaint-stroke-zoomed"));

    // Back to the fitted picture, the stroke in place.
    auto* zoom = item<TwoFingerControl>("zoom");
    ASSERT_NE(zoom, nullptr);
    zoom->RestoreToOriginal();
    EXPECT_DOUBLE_EQ(paintable->scale(), 1);
    EXPECT_EQ(paintable->position(),
              QPointF(sketch.width() - paintable->width(), sketch.height() - paintable->height()) /
                  2);
    shoot(QStringLiteral("inpaint-stroke"));

    screen->buttonFinish->click();
    const Png written = readPng(dataFile(UIInpaintScreen::MASK_FILE));
    EXPECT_EQ(written.pixels.pixel(pictureAt((from + to) / 2)), qRgb(255, 255, 255));
    EXPECT_EQ(problems(), QStringList{});
}

} // namespace
} // namespace Tavelo::Testing
