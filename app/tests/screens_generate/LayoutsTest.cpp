#include "accounts/PopupUserProfile.h"
#include "screens/generate/PopupPromptHistory.h"
#include "screens/generate/PopupSettings.h"
#include "screens/generate/PopupTags.h"
#include "screens_generate/GenerateFixture.h"
#include "ui/Fonts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <iostream>

Q_IMPORT_QML_PLUGIN(MurevaPlugin)

namespace Tavelo::Testing {
namespace {

// The screen and its popups with their layouts, in the app's window. With
// MUREVA_SCREENSHOT_DIR set (and a real display: scripts run it under Xvfb)
// each state is also saved there as a PNG for review.
class LayoutsTest : public GenerateFixture {
protected:
    LayoutsTest()
        : GenerateFixture(false) {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        loadFonts();
        qml = std::make_unique<QQmlApplicationEngine>();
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

    // Lets animations and layout settle for about `ms` of real time.
    void settle(int ms = 400) {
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

    QQuickItem* screenItem() const { return scenes->item(AppManager::GENERATE_SCREEN_TXT2IMG); }

    std::unique_ptr<QQmlApplicationEngine> qml;
    QQuickWindow* window = nullptr;
};

TEST_F(LayoutsTest, TheScreenAndItsPopupsComeUpCleanly) {
    AppManager::instance()->promptHistory = {
        "a lighthouse in a storm", "a fox reading a book by candle light in an old library, "
                                   "oil painting, warm colours, soft light"};
    txt2img().selectedTags = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    UIGenerateScreen* screen = openTxt2img();
    ASSERT_NE(screenItem(), nullptr);
    shoot(QStringLiteral("txt2img"));

    screen->SetPromptText(
        QString(QStringLiteral("a very long prompt with many words ")).repeated(12));
    screen->OnAdvanceSettingOpen();
    shoot(QStringLiteral("txt2img-long-prompt"));
    if (auto* form = screenItem()->findChild<QQuickItem*>(QStringLiteral("generateForm"))) {
        form->setProperty("contentY", form->property("contentHeight").toReal() - form->height());
        shoot(QStringLiteral("txt2img-advanced"));
    }

    AppManager::instance()->setTagFilterBy(QStringLiteral("All"));
    screen->OnPopupTags();
    shoot(QStringLiteral("popup-tags"));
    openedDialog<PopupTags>(screen)->OnClose();
    settle();

    screen->OnPromptHistoryButton();
    shoot(QStringLiteral("popup-prompt-history"));
    openedDialog<PopupPromptHistory>(screen)->OnClosePopup();
    settle();

    OpenDialog<PopupSettings>(screen, QStringLiteral("PopupSettings.qml"), [](PopupSettings&) {});
    shoot(QStringLiteral("popup-settings"));

    EXPECT_EQ(problems(), QStringList{});
}

// A figure, not a check: from the login screen to the text-to-image screen
// shown (loaded, filled, its first frame rendered).
TEST_F(LayoutsTest, ReportsTheSwitchFromTheLoginScreen) {
    txt2img().selectedTags = {1, 2, 3};
    bool swapped = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { swapped = true; });
    QElapsedTimer timer;
    timer.start();
    AppManager::instance()->LoadScene(AppManager::GENERATE_SCREEN_TXT2IMG);
    engine->runFrames(2);
    // The render loop may run on its own thread: wait in real time, bounded.
    while (!swapped && timer.elapsed() < 5000) {
        QCoreApplication::processEvents();
        engine->runFrames(1);
    }
    const bool shown = swapped;
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    EXPECT_TRUE(shown);
    RecordProperty("switch_ms", QString::number(ms, 'f', 1).toStdString());
    std::cout << "login -> text-to-image shown after " << ms << " ms\n";
}

} // namespace
} // namespace Tavelo::Testing
