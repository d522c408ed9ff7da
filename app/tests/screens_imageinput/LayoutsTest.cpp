// The four picture screens and the upscale dialog with their layouts in the
// app's window: no QML warnings, the input card as tall as the controller
// says. With MUREVA_SCREENSHOT_DIR set (and a real display: run it under
// Xvfb) each state is also saved there as a PNG for review.

#include "screens/generate/PopupUpScale.h"
#include "screens/generate/UIGenerateScreenInpaint.h"
#include "screens_imageinput/ImageInputFixture.h"
#include "ui/Fonts.h"
#include "ui/PictureImageProvider.h"

#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(MurevaPlugin)

namespace Tavelo::Testing {
namespace {

class LayoutsTest : public ImageInputFixture {
protected:
    LayoutsTest()
        : ImageInputFixture(false) {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        loadFonts();
        qml = std::make_unique<QQmlApplicationEngine>();
        qml->addImageProvider(QLatin1String(UIPicture::PROVIDER), new PictureImageProvider);
        qml->load(QUrl(QStringLiteral("qrc:/Mureva/SceneHost.qml")));
        window = qobject_cast<QQuickWindow*>(qml->rootObjects().value(0));
        EXPECT_NE(window, nullptr);
        scenes = std::make_unique<SceneManager>(
            qml.get(), window->findChild<QQuickItem*>(QStringLiteral("sceneStack")));
        beginStartUp();
        finishStartUp();
    }
    ~LayoutsTest() override {
        scenes.reset();
        qml.reset();
    }

    void shoot(const QString& name) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 400) {
            QCoreApplication::processEvents();
            engine->runFrames(1);
        }
        const QString dir = qEnvironmentVariable("MUREVA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        EXPECT_TRUE(
            window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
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

TEST_F(LayoutsTest, EveryModeWithAndWithoutItsPicture) {
    const QString photo = galleryPicture(galleryFolder, "photo.jpg", {1600, 1200});
    for (const QString& scene :
         {AppManager::GENERATE_SCREEN_IMG2IMG, AppManager::GENERATE_SCREEN_INPAINT,
          AppManager::GENERATE_SCREEN_POSE, AppManager::GENERATE_SCREEN_UPSCALE}) {
        auto* screen = open<UIGenerateScreenImageInput>(scene);
        ASSERT_TRUE(screen);
        screen->OnAdvanceSettingOpen();
        shoot(scene + QStringLiteral("-empty"));
        EXPECT_EQ(screen->imageInputView->height(), 250);

        const RequestType type = screen->requestType;
        configOf(type).imageInputPath = DataFolder::filePath("shown.jpg");
        ASSERT_TRUE(DataFolder::copy(photo, *configOf(type).imageInputPath));
        if (type == RequestType::INPAINT) {
            Picture mask(1600, 1200, Qt::black);
            for (int x = 500; x < 1100; ++x)
                for (int y = 300; y < 800; ++y)
                    mask.setPixel(x, y, Qt::white);
            configOf(type).imageMaskPath = DataFolder::filePath("mask.png");
            ASSERT_TRUE(DataFolder::writeBytes(*configOf(type).imageMaskPath, mask.encodePng()));
        }
        screen->RefreshImageInput();
        shoot(scene + QStringLiteral("-picture"));
        // The mode's own settings at the end of the open advanced settings.
        auto* form = scenes->item(scene)->findChild<QQuickItem*>(QStringLiteral("generateForm"));
        ASSERT_TRUE(form);
        form->setProperty("contentY", form->property("contentHeight").toDouble() -
                                          form->height());
        shoot(scene + QStringLiteral("-settings"));
        // The layout gave the picture the card's width; the heights follow.
        EXPECT_GT(screen->imageInputView->pictureWidth(), 300);
        EXPECT_DOUBLE_EQ(screen->imageInputView->height(),
                         screen->imageInputView->pictureWidth() * 0.75 + 50);
    }
    PopupUpScale* popup =
        PopupUpScale::OfferFromViewer(scenes->controller(AppManager::GENERATE_SCREEN_UPSCALE));
    ASSERT_TRUE(popup->item());
    shoot(QStringLiteral("PopupUpScale"));
    EXPECT_EQ(problems(), QStringList());
}

} // namespace
} // namespace Tavelo::Testing
