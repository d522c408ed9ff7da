// Both screens and the viewer's dialogs made with their layouts in the app's
// window: no QML warning while they load, open and change. With
// MUREVA_SCREENSHOT_DIR set each state is also saved as a PNG there (run under
// xvfb-run with QT_QPA_PLATFORM=xcb to see the full style).

#include "platform/share/PopupShare.h"
#include "screens/gallery/PopupExportImage.h"
#include "screens/gallery/PopupImageInfo.h"
#include "screens/gallery/PopupSendTo.h"
#include "screens/generate/PopupUpScale.h"
#include "screens_viewer/ViewerFixture.h"
#include "ui/Fonts.h"
#include "ui/PictureImageProvider.h"
#include "ui/UIPicture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <gtest/gtest.h>

namespace Tavelo::Testing {

namespace {

class RenderTest : public ViewerFixture {
protected:
    RenderTest() {
        static const bool styled = [] {
            QQuickStyle::setStyle(QStringLiteral("Material"));
            return loadFonts();
        }();
        EXPECT_TRUE(styled);
        qml.addImageProvider(QLatin1String(UIPicture::PROVIDER), new PictureImageProvider);
        qml.load(QUrl(QStringLiteral("qrc:/Mureva/SceneHost.qml")));
        window = qobject_cast<QQuickWindow*>(qml.rootObjects().value(0));
        scenes.reset();
        scenes = std::make_unique<SceneManager>(
            &qml, window ? window->findChild<QQuickItem*>(QStringLiteral("sceneStack")) : nullptr);
    }
    ~RenderTest() override {
        scenes->loadScene(AppManager::LOGIN_SCREEN);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scenes.reset();
        scenes = std::make_unique<SceneManager>();
    }

    // Lets bindings, animations and picture loads settle (frames beside the
    // event loop, as in the app), then saves the window when asked to.
    void settle(const QString& name, double seconds = 0.6) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < int(seconds * 1000)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 16);
            engine->runFrames(1);
        }
        const QString folder = qEnvironmentVariable("MUREVA_SCREENSHOT_DIR");
        if (!folder.isEmpty() && window) {
            EXPECT_TRUE(window->grabWindow().save(QDir(folder).filePath(name + ".png")));
        }
    }

    void expectNoQmlWarning() {
        for (const Log::Line& line : log.lines())
            EXPECT_FALSE(line.category.startsWith(QLatin1String("qml")) ||
                         line.text.contains(QLatin1String("qrc:/")))
                << line.text.toStdString();
    }

    QQmlApplicationEngine qml;
    QQuickWindow* window = nullptr;
};

TEST_F(RenderTest, CreatingArtworkInBothLayoutsAndTheErrorView) {
    startUp(true);
    ASSERT_NE(window, nullptr);
    PromptConfig& job = config(RequestType::TXT2IMG);
    job.positive_prompt = QStringLiteral(
        "a lighthouse at dusk on a rocky coast, waves breaking, warm light in the windows, "
        "seagulls, dramatic clouds, highly detailed, golden hour");
    for (const int pictures : {1, 4}) {
        job.batch_size = pictures;
        job.width = 512;
        job.height = pictures == 1 ? 828 : 512;
        app->createImageStatus = pictures == 1 ? QStringLiteral("in progress") : QString();
        app->createImageProgress = 42;
        app->SetState(AppManager::State::CREATING_IMAGE);
        app->LoadScene(AppManager::CREATING_ARTWORK_SCREEN);
        settle(QStringLiteral("creating-%1").arg(pictures));
    }
    app->server_error_msg = QStringLiteral(
        "The diffusion server could not be reached: Connection refused (127.0.0.1:7860)");
    app->SetState(AppManager::State::CREATE_IMAGE_ERROR);
    settle(QStringLiteral("creating-error"), 1.2);
    ASSERT_TRUE(creatingScreen()->ServerErrorView->active());
    expectNoQmlWarning();
}

TEST_F(RenderTest, TheViewerItsFullscreenAndEveryDialog) {
    startUp();
    ASSERT_NE(window, nullptr);
    std::vector<Artwork> one{artwork(QStringLiteral("portrait"), 512, 828)};
    one[0].promptConfig.positive_prompt = QStringLiteral(
        "portrait of a girl with a red scarf in falling snow, soft light, film grain");
    UIEditArtworkScreen* screen = openViewer(one, 0);
    settle(QStringLiteral("viewer-one"));

    std::vector<Artwork> batch = artworks(5, 512, 512, 4);
    screen = openViewer(batch, 0);
    settle(QStringLiteral("viewer-grid"));
    screen->detectButtonTapPosition->OnPointerDownEvent.raise(2);
    settle(QStringLiteral("viewer-grid-second"));

    screen->OnShowFullscreenPreview();
    settle(QStringLiteral("viewer-fullscreen"));
    screen->OnCloseFullscreenPreview();

    screen->OnOpenImageInfo();
    settle(QStringLiteral("dialog-info"));
    screen->findChild<PopupImageInfo*>()->OnCopyPrompt();
    settle(QStringLiteral("dialog-info-copied"));
    screen->findChild<PopupImageInfo*>()->OnClosePopup();
    settle(QStringLiteral("closed"));

    screen->OnPopupUpScale();
    settle(QStringLiteral("dialog-upscale"));
    screen->findChild<PopupUpScale*>()->OnCancel();

    screen->OnPopupSendTo();
    settle(QStringLiteral("dialog-send-to"));
    screen->findChild<PopupSendTo*>()->OnClosePopup();
    screen->OnPopupExportImage();
    settle(QStringLiteral("dialog-export"));
    screen->findChild<PopupExportImage*>()->OnClosePopup();

    ShareSheet::install(nullptr);
    screen->OnShareImage();
    settle(QStringLiteral("dialog-share"));
    auto* share = screen->findChild<PopupShare*>();
    ASSERT_NE(share, nullptr);
    share->OnCopyText();
    share->OnClose();
    settle(QStringLiteral("shared"));
    EXPECT_TRUE(loggedInfo(QStringLiteral("LogSimpleEvent ns_share")));

    screen = openViewer({}, 0);
    settle(QStringLiteral("viewer-empty"));
    expectNoQmlWarning();
}

} // namespace

} // namespace Tavelo::Testing
