#include "accounts/UILoginScreen.h"

#include "accounts/AuthManager.h"
#include "accounts/UserCollectionCheck.h"
#include "core/AppManager.h"
#include "core/RemoteConfigManager.h"
#include "core/SceneStart.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "ui/PopupConfirm.h"

namespace Tavelo {

namespace {

AuthManager* authOrError() {
    AuthManager* auth = AuthManager::instance();
    if (!auth)
        Log::error(QStringLiteral("Login screen: the authentication service is not available"));
    return auth;
}

} // namespace

UILoginScreen::UILoginScreen(QObject* parent)
    : QObject(parent)
    , LoginView(new UIView(this))
    , RegisterView(new UIView(this))
    , inputEmail(new UITextInput(this))
    , inputPassword(new UITextInput(this))
    , buttonSigninWithEmail(new UIButton(this))
    , toggleRemeberMe(new UIToggle(this))
    , buttonForgotPassword(new UIButton(this))
    , buttonSwitchToRegister(new UIButton(this))
    , buttonSigninWithGuest(new UIButton(this))
    , inputName(new UITextInput(this))
    , inputEmailRegister(new UITextInput(this))
    , inputPasswordRegister(new UITextInput(this))
    , inputConfirmPasswordRegister(new UITextInput(this))
    , buttonRegisterWithEmail(new UIButton(this))
    , buttonSwitchToLogin(new UIButton(this))
    , textServerUnreachable(new UILabel(this))
    , buttonTryAgain(new UIButton(this)) {
    // The cloud service offers no password reset, and the last sign-in is
    // resumed whatever a toggle would say: neither control is shown.
    buttonForgotPassword->setVisible(false);
    toggleRemeberMe->setInteractable(false);
    buttonSigninWithEmail->setText(QStringLiteral("Sign in"));
    buttonSigninWithGuest->setText(QStringLiteral("Continue as guest"));
    buttonSwitchToRegister->setText(QStringLiteral("Create an account"));
    buttonRegisterWithEmail->setText(QStringLiteral("Create account"));
    buttonSwitchToLogin->setText(QStringLiteral("I have an account: sign in"));
    buttonTryAgain->setText(QStringLiteral("Try again"));
    buttonTryAgain->setVisible(false);
    whenSceneStarts(this, [this] { Start(); });
}

UILoginScreen::~UILoginScreen() = default;

void UILoginScreen::Start() {
    showView(isLoginView);
    bindButtons();
    takeOverAuthEvents();
    followServerReachability();
    Engine::instance().startRoutine(this, AutoLogin());
}

// Whether the back end answers is what the remote configuration's fetches
// found: start-up has gone on without it, and its fetches go on.
void UILoginScreen::followServerReachability() {
    RemoteConfigManager* remoteConfig = RemoteConfigManager::instance();
    if (!remoteConfig)
        return;
    connect(remoteConfig, &RemoteConfigManager::fetchEnded, this,
            &UILoginScreen::showServerReachability);
    // The back end is back: the sign-in that failed without it is resumed.
    connect(remoteConfig, &RemoteConfigManager::valuesChanged, this, [] {
        if (AuthManager* auth = AuthManager::instance())
            auth->OnAutoLoginLastSession();
    });
    connect(buttonTryAgain, &UIButton::clicked, remoteConfig, &RemoteConfigManager::retryNow);
    showServerReachability();
}

void UILoginScreen::showServerReachability() {
    const RemoteConfigManager* remoteConfig = RemoteConfigManager::instance();
    const bool unreachable = remoteConfig && remoteConfig->isInitialized() &&
                             remoteConfig->remoteFetched() && !remoteConfig->lastFetchSucceeded();
    textServerUnreachable->setText(unreachable ? SERVER_UNREACHABLE_TEXT : QString());
    buttonTryAgain->setVisible(unreachable);
}

void UILoginScreen::showView(bool loginView) {
    LoginView->setActive(loginView);
    RegisterView->setActive(!loginView);
    if (std::exchange(isLoginView, loginView) != loginView)
        emit isLoginViewChanged();
}

void UILoginScreen::bindButtons() {
    // Texts go to the service exactly as typed: it judges them.
    connect(buttonSigninWithEmail, &UIButton::clicked, this, [this] {
        if (AuthManager* auth = authOrError())
            auth->OnEmailLogin(inputEmail->text(), inputPassword->text());
    });
    connect(buttonSwitchToRegister, &UIButton::clicked, this, [this] { showView(false); });
    connect(buttonRegisterWithEmail, &UIButton::clicked, this, [this] {
        if (AuthManager* auth = authOrError())
            auth->OnEmailRegister(inputName->text(), inputEmailRegister->text(),
                                  inputPasswordRegister->text(),
                                  inputConfirmPasswordRegister->text());
    });
    connect(buttonSwitchToLogin, &UIButton::clicked, this, [this] { showView(true); });
    connect(buttonSigninWithGuest, &UIButton::clicked, this, [this] {
        if (AuthManager* auth = authOrError())
            auth->OnGuestLogin();
    });
}

void UILoginScreen::takeOverAuthEvents() {
    // The class-wide events outlive this screen until the next screen takes
    // them over; the routines are owned by the screen, so a handler of a
    // screen that is gone starts nothing.
    AuthManager::ClearAllListener();
    const QPointer<UILoginScreen> self(this);
    const auto onSuccess = [self](const UserData& userData) {
        if (self)
            Engine::instance().startRoutine(self, self->OnSuccess(userData));
    };
    AuthManager::onLoginSuccess.subscribe(onSuccess);
    AuthManager::onRegisterSuccess.subscribe(onSuccess);
    AuthManager::onLoginFail.subscribe([self](const QString& message) {
        if (self)
            Engine::instance().startRoutine(
                self, self->OnFailure(QStringLiteral("Login Failed"), message));
        // A failure may mean the back end went away: a fetch finds out.
        if (RemoteConfigManager* remoteConfig = RemoteConfigManager::instance())
            remoteConfig->retryNow();
    });
    AuthManager::onRegisterFail.subscribe([self](const QString& message) {
        if (self)
            Engine::instance().startRoutine(
                self, self->OnFailure(QStringLiteral("Register Failed"), message));
    });
}

Routine UILoginScreen::AutoLogin() {
    const WaitUntil untilInitialized{[] {
        const AppManager* app = AppManager::instance();
        return app && app->initialized();
    }};
    co_await untilInitialized;
    if (AuthManager* auth = authOrError())
        auth->OnAutoLoginLastSession();
}

Routine UILoginScreen::OnSuccess(UserData userData) {
    co_await NextFrame{};
    AppManager* app = AppManager::instance();
    if (!app) {
        Log::error(QStringLiteral("Login screen: signed in, but the app manager is gone"));
        co_return;
    }
    app->userData = std::make_shared<UserData>(userData);
    app->SetState(AppManager::State::BROWSING);
    app->LoadScene(app->GetDefaultGenerationScreen());
    // Runs on after this screen is gone; it touches no screen.
    ensureUserDocument(userData);
}

Routine UILoginScreen::OnFailure(QString title, QString message) {
    co_await NextFrame{};
    // Shown without the dimmed backdrop: the popup is not opened.
    auto* dialog = OpenDialog<PopupConfirm>(
        this, popupConfirmTemplate, [&](PopupConfirm& popup) { popup.Init(title, message); },
        false);
    dialog->buttonCancel->setVisible(false);
    Log::error(message);
}

} // namespace Tavelo
