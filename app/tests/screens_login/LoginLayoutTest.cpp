#include "accounts/LoginScenes.h"
#include "accounts/PopupUserProfile.h"
#include "accounts/UILoginScreen.h"
#include "accounts/UserData.h"
#include "core/AppManager.h"
#include "platform/Log.h"
#include "platform/RuntimeFixture.h"
#include "screens_login/QStringPrinting.h"
#include "ui/DialogOpener.h"
#include "ui/Fonts.h"
#include "ui/PopupConfirm.h"
#include "ui/UINotifications.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>
#include <algorithm>
#include <iostream>

Q_IMPORT_QML_PLUGIN(MurevaPlugin)

namespace Tavelo::Testing {
namespace {

// A generation screen stand-in with notifications, as the screens that
// open the profile carry them.
class StandInScreen : public QObject {
    Q_OBJECT
    Q_PROPERTY(Tavelo::UINotifications* uiNotifications MEMBER uiNotifications CONSTANT)
public:
    UINotifications* uiNotifications = new UINotifications(this);
};

constexpr char STAND_IN_QML[] = R"(import QtQuick
import Mureva
Item {
    required property QtObject controller
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: Theme.background }
    Wordmark { anchors.centerIn: parent }
    NotificationLayer { launcher: controller.uiNotifications.launcher }
})";

// The login screen and the dialogs in the app's phone-sized window: they come
// up without QML warnings, no text is cut and every control can be touched.
// With MUREVA_LOGIN_SHOTS=<folder> the window is saved as PNGs to look at (run
// under xvfb-run with QT_QPA_PLATFORM=xcb for the full Material look).
class LoginLayoutTest : public RuntimeFixture {
protected:
    LoginLayoutTest() {
        static const bool styled = [] {
            QQuickStyle::setStyle(QStringLiteral("Material"));
            return loadFonts();
        }();
        EXPECT_TRUE(styled);
        // The stand-in screen lies outside the module and imports it.
        qml.addImportPath(QStringLiteral("qrc:/"));
        qml.load(QUrl(QStringLiteral("qrc:/Mureva/SceneHost.qml")));
        window = qobject_cast<QQuickWindow*>(qml.rootObjects().value(0));
        EXPECT_NE(window, nullptr);
        QElapsedTimer waited;
        waited.start();
        while (!(window->isExposed() && window->contentItem()->height() == 915) &&
               waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        scenes.reset();
        scenes = std::make_unique<SceneManager>(
            &qml, window->findChild<QQuickItem*>(QStringLiteral("sceneStack")));
        SceneRegistry::clear();
        registerLoginScenes();
        standInFile.setFileTemplate(dir.filePath("StandIn-XXXXXX.qml"));
        EXPECT_TRUE(standInFile.open());
        standInFile.write(STAND_IN_QML);
        standInFile.flush();
        SceneRegistry::add(AppManager::GENERATE_SCREEN_TXT2IMG,
                           QUrl::fromLocalFile(standInFile.fileName()).toString(),
                           [] { return new StandInScreen; });
        scenes->loadScene(AppManager::LOGIN_SCREEN);
        engine->runFrames(1);
    }
    ~LoginLayoutTest() override {
        scenes.reset();
        SceneRegistry::clear();
    }

    UILoginScreen* loginScreen() const {
        return qobject_cast<UILoginScreen*>(scenes->controller(AppManager::LOGIN_SCREEN));
    }

    // Real time for the animations of the window (the dialog's growth); the
    // engine's clock keeps pace with it.
    void settle(int milliseconds = 450) {
        QElapsedTimer waited;
        waited.start();
        qint64 advanced = 0;
        while (waited.elapsed() < milliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            const qint64 now = waited.elapsed();
            engine->advance((now - advanced) / 1000.0);
            advanced = now;
        }
    }

    // What a user would find wrong: a cut text, a control too small to tap.
    static QStringList lookProblems(QQuickItem* item) {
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
        if (control && (item->width() < 44 || item->height() < 44) &&
            !item->parentItem()->inherits("QQuickAbstractButton"))
            problems
                << QStringLiteral("small target %1x%2: ").arg(item->width()).arg(item->height()) +
                       what;
        for (QQuickItem* child : item->childItems())
            problems << lookProblems(child);
        return problems;
    }
    QStringList problems() const {
        return log.texts(Log::Level::Warning) + log.texts(Log::Level::Error) +
               lookProblems(window->contentItem());
    }

    void shoot(const QString& name) {
        const QString folder = qEnvironmentVariable("MUREVA_LOGIN_SHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        window->grabWindow().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    Log::Capture log;
    QQmlApplicationEngine qml;
    QQuickWindow* window = nullptr;
    QTemporaryDir dir;
    QTemporaryFile standInFile;
};

TEST_F(LoginLayoutTest, BothViewsAndTheFailureDialogShowWhole) {
    settle();
    shoot("login-view");
    EXPECT_EQ(problems(), QStringList{});

    loginScreen()->buttonSwitchToRegister->click();
    loginScreen()->inputName->setText("A rather long name for a person, to see the field");
    settle();
    shoot("register-view");
    EXPECT_EQ(problems(), QStringList{});

    auto* dialog = OpenDialog<PopupConfirm>(
        loginScreen(), loginScreen()->popupConfirmTemplate,
        [](PopupConfirm& popup) {
            popup.Init("Register Failed",
                       "Registration Failed! Becuase Email is invalid. A longer message wraps "
                       "over several lines inside the card rather than being cut.");
        },
        false);
    dialog->buttonCancel->setVisible(false);
    ASSERT_NE(dialog->item(), nullptr);
    EXPECT_EQ(dialog->item()->parentItem(), scenes->item(AppManager::LOGIN_SCREEN));
    settle();
    EXPECT_EQ(dialog->item()->scale(), 1) << "grown to full size";
    shoot("register-failed-dialog");
    EXPECT_EQ(problems(), QStringList{});
}

TEST_F(LoginLayoutTest, ProfileDeletionQuestionAndNotificationsShowWhole) {
    AppManager app;
    app.userData = std::make_shared<UserData>("q8DzKw0mTAyJ3vXcR2pLhE5sNfU1", LOGIN_PROVIDER::EMAIL,
                                              "Maria Fernanda da Silva Albuquerque",
                                              "maria.fernanda.albuquerque@example.org", QString());
    scenes->loadScene(AppManager::GENERATE_SCREEN_TXT2IMG);
    auto* screen = qobject_cast<StandInScreen*>(scenes->controller(scenes->activeSceneName()));
    ASSERT_NE(screen, nullptr);
    auto* profile =
        OpenDialog<PopupUserProfile>(screen, "PopupUserProfile.qml", [](PopupUserProfile&) {});
    settle();
    shoot("profile-dialog");
    EXPECT_EQ(problems(), QStringList{});

    profile->buttonDeleteAccount->click();
    settle();
    shoot("profile-delete-question");
    EXPECT_EQ(problems(), QStringList{});

    screen->uiNotifications->launcher()->useQueue = false;
    screen->uiNotifications->LaunchSuccessNotification("Delete User", "User deleted successfully");
    screen->uiNotifications->LaunchFailNotification(
        "Delete User", "User delete failed: Deletion Failed! Because Please reauthenticate before "
                       "trying to delete this user");
    settle(700);
    shoot("notifications");
    EXPECT_EQ(problems(), QStringList{});
}

// The figure of the note: from the request to load the next screen to its
// first frame on the window (the stand-in has the weight of a light screen).
TEST_F(LoginLayoutTest, ScreenSwitchFromLoginToTheNextScreen) {
    std::vector<double> milliseconds;
    for (int i = 0; i < 9; ++i) {
        scenes->loadScene(AppManager::LOGIN_SCREEN);
        settle(50);
        bool swapped = false;
        const auto connection =
            QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { swapped = true; });
        QElapsedTimer timer;
        timer.start();
        scenes->loadScene(AppManager::GENERATE_SCREEN_TXT2IMG);
        window->contentItem()->update();
        while (!swapped && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        milliseconds.push_back(timer.nsecsElapsed() / 1e6);
        QObject::disconnect(connection);
        ASSERT_TRUE(swapped);
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    const double median = milliseconds[milliseconds.size() / 2];
    std::cout << "login screen -> next screen, load and first frame: median " << median
              << " ms, slowest " << milliseconds.back() << " ms\n";
    RecordProperty("switch_median_ms", std::to_string(median));
}

} // namespace
} // namespace Tavelo::Testing

#include "LoginLayoutTest.moc"
