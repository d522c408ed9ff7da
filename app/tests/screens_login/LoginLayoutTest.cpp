/*
 * Shows the login scenes and the profile dialogs in an app window, checks that AppWindow::look
 * reports no problem, and times a scene switch. The LoginLayoutTest constructor registers the
 * scenes, writes a small QML file for the generation screen and loads the login scene, so the test
 * bodies start from there. The profile tests first set app.userData, then load the generation
 * scene and open the profile on its StandInScreen controller. Each look() names a shot and returns
 * a list of problems, and an empty list is a pass.
 */
#include "accounts/LoginScenes.h"
#include "accounts/PopupUserProfile.h"
#include "accounts/UILoginScreen.h"
#include "core/AppManager.h"
#include "core/UserData.h"
#include "platform/Log.h"
#include "platform/RuntimeFixture.h"
#include "screens_login/QStringPrinting.h"
#include "support/AppWindow.h"
#include "ui/DialogOpener.h"
#include "ui/PopupConfirm.h"
#include "ui/UINotifications.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <iostream>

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

// The login screen and the dialogs in the app's window: they come up without
// a warning, no text is cut and every control can be touched.
class LoginLayoutTest : public RuntimeFixture {
protected:
    // The QML is flushed before its path is registered, because the scene is loaded from disk by
    // that path and buffered text would be missing from it. EXPECT is used here since the ASSERT
    // macros of GoogleTest return from the function, which a constructor does not allow.
    LoginLayoutTest() {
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
    // Drops the scenes in the body, before the members are destroyed, so that they go while the
    // window and the QML file still exist.
    ~LoginLayoutTest() override {
        scenes.reset();
        SceneRegistry::clear();
    }

    // Gives null when the controller has another type. Callers use the result directly, so the
    // login scene has to be loaded.
    UILoginScreen* loginScreen() const {
        return qobject_cast<UILoginScreen*>(scenes->controller(AppManager::LOGIN_SCREEN));
    }

    // Nothing here talks to a server, so every warning is a fault.
    QStringList look(const QString& shot) {
        return appWindow.look(shot, log, AppWindow::Warnings::All);
    }

    Log::Capture log;
    AppWindow appWindow{*engine, scenes};
    QTemporaryDir dir;
    // Declared after dir and so destroyed before it: the file is removed first, then the directory
    // that held it.
    QTemporaryFile standInFile;
};

TEST_F(LoginLayoutTest, BothViewsAndTheFailureDialogShowWhole) {
    EXPECT_EQ(look("login-view"), QStringList{});

    loginScreen()->buttonSwitchToRegister->click();
    loginScreen()->inputName->setText("A rather long name for a person, to see the field");
    EXPECT_EQ(look("register-view"), QStringList{});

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
    // The dialog may still be growing when OpenDialog returns, so the scale is read only after
    // settling.
    appWindow.settle();
    EXPECT_EQ(dialog->item()->scale(), 1) << "grown to full size";
    EXPECT_EQ(look("register-failed-dialog"), QStringList{});
}

TEST_F(LoginLayoutTest, AGuestsProfileShowsGuestAndAPersonSymbol) {
    AppManager app;
    // A guest's name is the same long id as its uid, so a profile that printed the name as it
    // stands would show up in the shot.
    app.userData = std::make_shared<UserData>("q8DzKw0mTAyJ3vXcR2pLhE5sNfU1", LOGIN_PROVIDER::GUEST,
                                              "q8DzKw0mTAyJ3vXcR2pLhE5sNfU1", QString(), QString());
    scenes->loadScene(AppManager::GENERATE_SCREEN_TXT2IMG);
    auto* screen = qobject_cast<StandInScreen*>(scenes->controller(scenes->activeSceneName()));
    ASSERT_NE(screen, nullptr);
    auto* profile =
        OpenDialog<PopupUserProfile>(screen, "PopupUserProfile.qml", [](PopupUserProfile&) {});
    EXPECT_EQ(look("profile-dialog-guest"), QStringList{});
    profile->buttonLogout->click();
    // Joined into one string so that a failure prints the problems as readable lines; no problems
    // gives the empty string.
    EXPECT_EQ(look("profile-guest-sign-out-warning").join('\n').toStdString(), "");
    // The warning is found as a child object of the screen, and closed before the next click so
    // that the next shot is not taken with it still open.
    auto* warning = screen->findChild<PopupConfirm*>();
    ASSERT_NE(warning, nullptr);
    warning->OnClosePopup();
    appWindow.settle();
    profile->buttonKeepPictures->click();
    EXPECT_EQ(look("dialog-guest-account").join('\n').toStdString(), "");
}

TEST_F(LoginLayoutTest, ProfileDeletionQuestionAndNotificationsShowWhole) {
    AppManager app;
    // The long name and address put the profile's text fields under strain, where cut text would
    // show.
    app.userData = std::make_shared<UserData>("q8DzKw0mTAyJ3vXcR2pLhE5sNfU1", LOGIN_PROVIDER::EMAIL,
                                              "Maria Fernanda da Silva Albuquerque",
                                              "maria.fernanda.albuquerque@example.org", QString());
    scenes->loadScene(AppManager::GENERATE_SCREEN_TXT2IMG);
    auto* screen = qobject_cast<StandInScreen*>(scenes->controller(scenes->activeSceneName()));
    ASSERT_NE(screen, nullptr);
    auto* profile =
        OpenDialog<PopupUserProfile>(screen, "PopupUserProfile.qml", [](PopupUserProfile&) {});
    EXPECT_EQ(look("profile-dialog"), QStringList{});

    profile->buttonDeleteAccount->click();
    EXPECT_EQ(look("profile-delete-question"), QStringList{});

    // With the queue on, the second notification would wait for the first to leave; without it
    // both are in the one shot.
    screen->uiNotifications->launcher()->useQueue = false;
    screen->uiNotifications->LaunchSuccessNotification("Delete User", "User deleted successfully");
    screen->uiNotifications->LaunchFailNotification(
        "Delete User", "User delete failed: Deletion Failed! Because Please reauthenticate before "
                       "trying to delete this user");
    appWindow.settle(300);
    EXPECT_EQ(look("notifications"), QStringList{});
}

// The figure of the note: from the request to load the next screen to its
// first frame on the window (the stand-in has the weight of a light screen).
TEST_F(LoginLayoutTest, ScreenSwitchFromLoginToTheNextScreen) {
    std::vector<double> milliseconds;
    for (int i = 0; i < 9; ++i) {
        // Each round goes back to the login scene and settles before the signal is connected, so
        // that frames of this load are not taken for the measured one.
        scenes->loadScene(AppManager::LOGIN_SCREEN);
        appWindow.settle(50);
        bool swapped = false;
        const auto connection = QObject::connect(appWindow.window(), &QQuickWindow::frameSwapped,
                                                 appWindow.window(), [&] { swapped = true; });
        QElapsedTimer timer;
        timer.start();
        scenes->loadScene(AppManager::GENERATE_SCREEN_TXT2IMG);
        appWindow.window()->contentItem()->update();
        // The 5000 ms limit turns a window that draws nothing into a failed assertion instead of
        // an endless loop.
        while (!swapped && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        milliseconds.push_back(timer.nsecsElapsed() / 1e6);
        // Disconnected before the assertion, which may leave the function: the lambda refers to
        // swapped, a local of this round.
        QObject::disconnect(connection);
        ASSERT_TRUE(swapped);
    }
    // With nine sorted samples size() / 2 is 4, the fifth value, with four on either side.
    std::sort(milliseconds.begin(), milliseconds.end());
    const double median = milliseconds[milliseconds.size() / 2];
    std::cout << "login screen -> next screen, load and first frame: median " << median
              << " ms, slowest " << milliseconds.back() << " ms\n";
    // The median is recorded with the test result and compared with no limit, so a slow switch
    // alone does not fail the test.
    RecordProperty("switch_median_ms", std::to_string(median));
}

} // namespace
} // namespace Tavelo::Testing

#include "LoginLayoutTest.moc"
