/*
 * Drives the login screen as a user would, by typing and clicking, through failed attempts,
 * registration, sign-in, guest sessions, account deletion and logout. Each test calls startApp()
 * before it touches the screen, then waits for a dialog or a scene, because the answers come
 * asynchronously. Outcomes are read from the dialog texts, the captured log, app->userData and the
 * stored preferences. ProfileOpener plays the part of the screen that opens the profile and
 * records the notifications that follow.
 */
#include "accounts/PopupGuestAccount.h"
#include "accounts/PopupUserProfile.h"
#include "platform/Engine.h"
#include "screens_login/LoginFixture.h"
#include "ui/PopupConfirm.h"
#include "ui/UINotifications.h"

namespace Tavelo::Testing {
namespace {

using Level = Log::Level;

class LoginScreenTest : public LoginFixture {
protected:
    // Only fills the fields; the test clicks the sign-in button itself, so it can also type
    // without starting an attempt.
    void typeSignIn(const QString& email, const QString& password) {
        loginScreen()->inputEmail->setText(email);
        loginScreen()->inputPassword->setText(password);
    }
    // Switches to the register view before filling it and leaves the screen there. As with
    // typeSignIn, nothing is submitted.
    void typeRegistration(const QString& name, const QString& email, const QString& password,
                          const QString& confirmation) {
        UILoginScreen* screen = loginScreen();
        screen->buttonSwitchToRegister->click();
        screen->inputName->setText(name);
        screen->inputEmailRegister->setText(email);
        screen->inputPasswordRegister->setText(password);
        screen->inputConfirmPasswordRegister->setText(confirmation);
    }
    // The dialog that a failed attempt shows, once it has started.
    PopupConfirm* waitForDialog() {
        // The result of the wait is not used: when no dialog comes in time, openConfirm() gives
        // null and the caller's ASSERT_NE reports it. The null check comes first because the
        // condition also runs before there is a dialog.
        waitFor([this] { return openConfirm() && openConfirm()->started(); });
        return openConfirm();
    }
    // The expected scene is asked for at the time of the call, so it follows the mode:
    // setIsGuidedMode(false) makes it the text-to-image screen, the default makes it the guided
    // one. The scene alone is not enough; the user data must be set too.
    bool signedInOnGenerationScreen() {
        return waitForScene(app->GetDefaultGenerationScreen()) && app->userData != nullptr;
    }
    // Looks through everything captured since the last log.clear(), so a line from an earlier step
    // still counts.
    bool hasLine(Level level, const QString& text) { return log.contains(level, text); }
};

TEST_F(LoginScreenTest, FailuresShowTheServiceMessageAndKeepWhatWasTyped) {
    ASSERT_TRUE(startApp());
    struct Case {
        bool signIn;
        QStringList typed; // sign-in: e-mail, password; else name, e-mail, password, confirmation
        QString title;
        QString message;
    };
    // The order of the checks shows in the two nearly empty registrations. Four empty fields have
    // matching passwords and get the message about filling the fields, while an empty password
    // against "other" gets the mismatch message although the name and e-mail are empty as well.
    const QList<Case> cases = {
        {true, {"", "secret-123"}, "Login Failed", "Login Failed! Because Email is missing"},
        {true, {"a@example.org", ""}, "Login Failed", "Login Failed! Because Password is missing"},
        {true,
         {"  not an address ", "secret-123"},
         "Login Failed",
         "Login Failed! Because Email is invalid"},
        {false, {"", "", "", ""}, "Register Failed", "Please fill all the fields"},
        {false, {"", "", "", "other"}, "Register Failed", "Password does not match"},
        {false,
         {"Ana", "ana@", "secret-123", "secret-123"},
         "Register Failed",
         "Registration Failed! Becuase Email is invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        UILoginScreen* screen = loginScreen();
        // A registration case leaves the register view open, so each round begins by going back to
        // the login view.
        screen->buttonSwitchToLogin->click();
        if (c.signIn) {
            typeSignIn(c.typed[0], c.typed[1]);
            screen->buttonSigninWithEmail->click();
        } else {
            typeRegistration(c.typed[0], c.typed[1], c.typed[2], c.typed[3]);
            screen->buttonRegisterWithEmail->click();
        }
        PopupConfirm* dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleText->text(), c.title);
        EXPECT_EQ(dialog->messageText->text(), c.message);
        EXPECT_FALSE(dialog->popup()->opened()) << "failure dialogs show without the backdrop";
        EXPECT_FALSE(dialog->buttonCancel->visible());
        EXPECT_TRUE(hasLine(Level::Error, c.message));
        // The user stays where they were, with what they typed.
        EXPECT_EQ(scenes->activeSceneName(), AppManager::LOGIN_SCREEN);
        EXPECT_EQ(screen->isLoginView, c.signIn);
        // typed[0] is the e-mail of a sign-in but the name of a registration, hence the two
        // fields. It is compared exactly, so the spaces around "  not an address " must survive.
        EXPECT_EQ(c.signIn ? screen->inputEmail->text() : screen->inputName->text(), c.typed[0]);
        EXPECT_EQ(app->userData, nullptr);

        // QPointer turns null when the dialog is destroyed. Waiting for that keeps the next
        // round's waitForDialog() from returning this dialog again.
        const QPointer<PopupConfirm> closed(dialog);
        dialog->buttonConfirm->click();
        EXPECT_TRUE(waitFor([&] { return closed.isNull(); }, 2));
    }
}

TEST_F(LoginScreenTest, SwitchingViewsKeepsWhatWasTypedInEither) {
    ASSERT_TRUE(startApp());
    UILoginScreen* screen = loginScreen();
    EXPECT_TRUE(screen->LoginView->active());
    EXPECT_FALSE(screen->RegisterView->active());
    typeSignIn("me@example.org", "pw");
    // This call also switches the view, which is why the register view is the active one
    // afterwards.
    typeRegistration("Me", "new@example.org", "a", "b");
    EXPECT_FALSE(screen->LoginView->active());
    EXPECT_TRUE(screen->RegisterView->active());
    screen->buttonSwitchToLogin->click();
    EXPECT_TRUE(screen->LoginView->active());
    EXPECT_FALSE(screen->RegisterView->active());
    EXPECT_EQ(screen->inputEmail->text(), "me@example.org");
    EXPECT_EQ(screen->inputEmailRegister->text(), "new@example.org");
    EXPECT_FALSE(screen->buttonForgotPassword->visible()) << "the service has no password reset";
}

TEST_F(LoginScreenTest, RegistrationSignsInAndTheUserDocumentIsAddedOnce) {
    ASSERT_TRUE(startApp());
    // Guided mode is the default, and with it the sign-in would end on another screen than the one
    // expected below.
    app->setIsGuidedMode(false);
    typeRegistration("Ana Lima", "ana@example.org", "secret-123", "secret-123");
    loginScreen()->buttonRegisterWithEmail->click();
    ASSERT_TRUE(signedInOnGenerationScreen());
    EXPECT_EQ(scenes->activeSceneName(), AppManager::GENERATE_SCREEN_TXT2IMG);
    EXPECT_EQ(app->state(), AppManager::State::BROWSING);
    EXPECT_EQ(AppManager::PREVIOUS_SCREEN.top(), AppManager::LOGIN_SCREEN);
    // Kept as a copy, since the logout and the second sign-in replace the user data it came from.
    const QString uid = app->userData->uid;
    EXPECT_EQ(app->userData->username, "Ana Lima");
    EXPECT_EQ(app->userData->email, "ana@example.org");
    // The user document is written asynchronously and may come after the scene, so its log line is
    // waited for. The "does not exist" line belongs to the lookup that led to it.
    ASSERT_TRUE(waitFor([&] { return hasLine(Level::Info, "User " + uid + " added"); }));
    EXPECT_TRUE(hasLine(Level::Info, "User " + uid + " does not exist"));
    const auto exists = documents->UserExistsAsync(uid);
    ASSERT_TRUE(finish(exists));
    EXPECT_TRUE(exists.result());

    // Signed out and in again: the document is found, not written again.
    auth->OnCommonLogout();
    // The stored login has to be gone before the login scene loads, or the screen could resume the
    // old session and the typed sign-in would prove nothing.
    ASSERT_TRUE(waitFor([&] { return !prefs->hasKey("lastLoginData"); }));
    app->LoadScene(AppManager::LOGIN_SCREEN);
    ASSERT_TRUE(waitForScene(AppManager::LOGIN_SCREEN));
    engine->runFrames(2);
    // Drops the "added" line of the registration, which would otherwise satisfy the search at the
    // end of the test.
    log.clear();
    typeSignIn("ana@example.org", "secret-123");
    loginScreen()->buttonSigninWithEmail->click();
    ASSERT_TRUE(signedInOnGenerationScreen());
    EXPECT_EQ(app->userData->uid, uid);
    EXPECT_EQ(app->userData->username, "Ana Lima");
    ASSERT_TRUE(waitFor([&] { return hasLine(Level::Info, "User " + uid + " exists"); }));
    // A few more frames give a wrong second write the time to log itself before its absence is
    // checked.
    engine->runFrames(5);
    EXPECT_FALSE(hasLine(Level::Info, "User " + uid + " added"));
}

TEST_F(LoginScreenTest, StoredGuestSessionResumesWithoutATapNothingStoredWaits) {
    ASSERT_TRUE(startApp());
    // Time passes so that a resume, if one were to start, would have left the login screen by now.
    engine->advance(2);
    EXPECT_EQ(scenes->activeSceneName(), AppManager::LOGIN_SCREEN) << "nothing stored to resume";
    EXPECT_TRUE(loginScreen()->isLoginView);

    loginScreen()->buttonSigninWithGuest->click();
    ASSERT_TRUE(signedInOnGenerationScreen());
    EXPECT_EQ(scenes->activeSceneName(), AppManager::GENERATE_SCREEN_GUIDEDMODE)
        << "guided mode is the default";
    const QString uid = app->userData->uid;
    EXPECT_EQ(app->userData->username, uid);
    EXPECT_EQ(app->userData->loginProvider, LOGIN_PROVIDER::GUEST);

    // From here on no button is clicked: reaching the generation screen can only come from the
    // session stored by the guest sign-in above.
    ASSERT_TRUE(restartApp());
    ASSERT_TRUE(signedInOnGenerationScreen());
    EXPECT_EQ(app->userData->loginProvider, LOGIN_PROVIDER::GUEST);
}

TEST_F(LoginScreenTest, ServiceDownShowsTheSignInFailureDialog) {
    // The server runs while the app starts and is destroyed before the sign-in, so start-up
    // succeeds and the failure falls on the attempt itself.
    auto doomed = std::make_unique<CloudServer>();
    ASSERT_TRUE(doomed->isRunning());
    ASSERT_TRUE(startApp(doomed->url()));
    doomed.reset();
    typeSignIn("ana@example.org", "secret-123");
    loginScreen()->buttonSigninWithEmail->click();
    PopupConfirm* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleText->text(), "Login Failed");
    // The wording depends on how the connection fails, so only the presence of a message is
    // checked.
    EXPECT_FALSE(dialog->messageText->text().isEmpty());
    loginScreen()->buttonSigninWithGuest->click();
    // The first dialog is used only as an address to compare with: the guest attempt has to bring
    // a change from it, while the scene stays the same.
    EXPECT_TRUE(waitFor([&] { return openConfirm() != dialog; }));
    EXPECT_EQ(scenes->activeSceneName(), AppManager::LOGIN_SCREEN);
}

// What the screen that opens the profile does with its events (the
// text-to-image screen does the same).
struct ProfileOpener {
    // Recording is connected before the profile opens, so no notification is missed. The handlers
    // keep a pointer to this object, so it must stay in place while the profile and the launcher
    // can still raise events. The UINotifications object is a child of the screen and goes with
    // it.
    explicit ProfileOpener(QObject* screen)
        : notifications(new UINotifications(screen)) {
        recordNotifications();
        profile = OpenDialog<PopupUserProfile>(screen, QStringLiteral("PopupUserProfile.qml"),
                                               [](PopupUserProfile&) {});
        profile->onDeleteSuccess.subscribe([this] {
            notifications->LaunchSuccessNotification("Delete User", "User deleted successfully");
        });
        profile->onDeleteFail.subscribe([this](const QString& error) {
            notifications->LaunchFailNotification("Delete User", "User delete failed: " + error);
        });
        profile->onLogout.subscribe([screen] {
            // The coroutine lambda captures nothing on purpose: its captures would live in the
            // temporary lambda object, which is gone by the time the routine resumes after
            // NextFrame. The app is therefore fetched inside. User data and state are changed
            // before the login scene loads, so that scene starts signed out.
            Engine::instance().startRoutine(screen, []() -> Routine {
                co_await NextFrame{};
                AppManager* app = AppManager::instance();
                app->userData.reset();
                app->SetState(AppManager::State::LOGIN);
                app->LoadScene(AppManager::LOGIN_SCREEN);
            });
        });
    }
    // Every notification as it came on screen: "title: message".
    void recordNotifications() {
        UINotificationLauncher* launcher = notifications->launcher();
        // The signal tells that the list changed, not how. An empty list is skipped because last()
        // needs an element, and a text equal to the last recorded one is not added again, so two
        // identical notifications in a row count once.
        QObject::connect(launcher, &UINotificationLauncher::shownChanged, launcher, [this] {
            const auto shown = notifications->launcher()->shown();
            if (shown.size() <= 0)
                return;
            const auto* last = qobject_cast<UINotification*>(shown.last());
            if (launched.isEmpty() || launched.last() != last->title + ": " + last->message)
                launched << last->title + ": " + last->message;
        });
    }
    QStringList launched;
    UINotifications* notifications;
    // Turns null by itself when the dialog is destroyed, which is how the tests see that it went
    // with its screen.
    QPointer<PopupUserProfile> profile;
};

TEST_F(LoginScreenTest, GuestProfileDeletionAsksThenNotifiesAndReturnsToLogin) {
    ASSERT_TRUE(startApp());
    loginScreen()->buttonSigninWithGuest->click();
    ASSERT_TRUE(signedInOnGenerationScreen());
    ProfileOpener opener(scenes->controller(scenes->activeSceneName()));
    // The texts are read only once the dialog has started, because they are not sure to be filled
    // before that.
    ASSERT_TRUE(waitFor([&] { return opener.profile->started(); }));
    EXPECT_TRUE(opener.profile->popup()->opened()) << "the profile dims the screen";
    // A guest's name is its internal id: the profile says "Guest" instead,
    // and the avatar is a person symbol rather than the id's first letter.
    EXPECT_EQ(opener.profile->textName->text(), "Guest");
    EXPECT_EQ(opener.profile->textEmail->text(), "");
    EXPECT_EQ(opener.profile->textLoginBy->text(), "Guest");
    EXPECT_EQ(opener.profile->textInitial->text(), "");

    // A guest is told its pictures go out of reach, and offered the account
    // first; deleting is the other choice.
    opener.profile->buttonDeleteAccount->click();
    PopupConfirm* question = waitForDialog();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->titleText->text(), "Delete User");
    EXPECT_EQ(question->messageText->text(), PopupUserProfile::GUEST_DELETE_WARNING);
    EXPECT_EQ(question->buttonConfirm->text(), PopupGuestAccount::CREATE_TEXT);
    EXPECT_EQ(question->buttonCancel->text(), PopupUserProfile::DELETE_ANYWAY_TEXT);
    EXPECT_FALSE(question->popup()->opened());
    // In this dialog the cancel button is the one that deletes: confirm carries the text for
    // creating an account, cancel the "delete anyway" text.
    question->buttonCancel->click();

    ASSERT_TRUE(waitForScene(AppManager::LOGIN_SCREEN));
    EXPECT_EQ(opener.launched, QStringList{"Delete User: User deleted successfully"});
    EXPECT_EQ(app->userData, nullptr);
    EXPECT_EQ(app->state(), AppManager::State::LOGIN);
    EXPECT_FALSE(prefs->hasKey("lastLoginData"));
    // The old screen may be waiting for a deferred delete, so frames run and those deletes are
    // carried out before the pointer is checked.
    engine->runFrames(2);
    runDeferredDeletes();
    EXPECT_TRUE(opener.profile.isNull()) << "the dialog went with its screen";
}

TEST_F(LoginScreenTest, EmailProfileShowsTheAccountAndSignsOutToLogin) {
    ASSERT_TRUE(startApp());
    typeRegistration("Bo", "bo@example.org", "secret-123", "secret-123");
    loginScreen()->buttonRegisterWithEmail->click();
    ASSERT_TRUE(signedInOnGenerationScreen());
    ProfileOpener opener(scenes->controller(scenes->activeSceneName()));
    ASSERT_TRUE(waitFor([&] { return opener.profile->started(); }));
    EXPECT_EQ(opener.profile->textName->text(), "Bo");
    EXPECT_EQ(opener.profile->textEmail->text(), "bo@example.org");
    EXPECT_EQ(opener.profile->textLoginBy->text(), "EMAIL");
    EXPECT_TRUE(prefs->hasKey("lastLoginData"));
    EXPECT_FALSE(opener.profile->buttonKeepPictures->visible());
    // An e-mail account is asked the plain question before deletion.
    opener.profile->buttonDeleteAccount->click();
    PopupConfirm* question = waitForDialog();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->messageText->text(), PopupUserProfile::DELETE_QUESTION);
    // Closed without an answer, so the account stays and the logout below still has a signed-in
    // user. The frames let the dialog finish closing.
    question->OnClosePopup();
    engine->runFrames(20);

    opener.profile->buttonLogout->click();
    ASSERT_TRUE(waitForScene(AppManager::LOGIN_SCREEN));
    EXPECT_EQ(app->userData, nullptr);
    EXPECT_FALSE(prefs->hasKey("lastLoginData"));
    // The fallback is -1, so 0 shows that a value is stored there and not that the key is absent.
    EXPECT_EQ(prefs->getInt("loginProvider", -1), 0);
    engine->advance(1);
    EXPECT_EQ(scenes->activeSceneName(), AppManager::LOGIN_SCREEN) << "no session to resume";
}

} // namespace
} // namespace Tavelo::Testing
