#pragma once

#include "platform/Routine.h"
#include "ui/DialogOpener.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UITextInput.h"
#include "ui/UIToggle.h"
#include "ui/UIView.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

class UserData;

// The screen shown while nobody is signed in: sign-in by e-mail or as a
// guest, and registration, in two views. It resumes the last sign-in by
// itself once the app is initialised, and hands a signed-in user over to the
// default generation screen. Failures show a dialog with the service's
// message; the typed texts stay.
class UILoginScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the scene manager")
    Q_PROPERTY(bool isLoginView READ isLoginViewShown NOTIFY isLoginViewChanged)
    Q_PROPERTY(Tavelo::UIView* loginView MEMBER LoginView CONSTANT)
    Q_PROPERTY(Tavelo::UIView* registerView MEMBER RegisterView CONSTANT)
    Q_PROPERTY(Tavelo::UITextInput* inputEmail MEMBER inputEmail CONSTANT)
    Q_PROPERTY(Tavelo::UITextInput* inputPassword MEMBER inputPassword CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonSigninWithEmail MEMBER buttonSigninWithEmail CONSTANT)
    Q_PROPERTY(Tavelo::UIToggle* toggleRemeberMe MEMBER toggleRemeberMe CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonForgotPassword MEMBER buttonForgotPassword CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonSwitchToRegister MEMBER buttonSwitchToRegister CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonSigninWithGuest MEMBER buttonSigninWithGuest CONSTANT)
    Q_PROPERTY(Tavelo::UITextInput* inputName MEMBER inputName CONSTANT)
    Q_PROPERTY(Tavelo::UITextInput* inputEmailRegister MEMBER inputEmailRegister CONSTANT)
    Q_PROPERTY(Tavelo::UITextInput* inputPasswordRegister MEMBER inputPasswordRegister CONSTANT)
    Q_PROPERTY(Tavelo::UITextInput* inputConfirmPasswordRegister MEMBER inputConfirmPasswordRegister
                   CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonRegisterWithEmail MEMBER buttonRegisterWithEmail CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonSwitchToLogin MEMBER buttonSwitchToLogin CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textServerUnreachable MEMBER textServerUnreachable CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonTryAgain MEMBER buttonTryAgain CONSTANT)
public:
    static inline const QString SERVER_UNREACHABLE_TEXT =
        QStringLiteral("The server cannot be reached. Check the connection and try again.");

    explicit UILoginScreen(QObject* parent = nullptr);
    ~UILoginScreen() override;

    // What the screen does on its first frame; the scene manager's
    // announcement of this scene triggers it (tests call it by hand).
    void Start();

    bool isLoginViewShown() const { return isLoginView; }

    bool isLoginView = true;
    UIView* LoginView;
    UIView* RegisterView;
    UITextInput* inputEmail;
    UITextInput* inputPassword;
    UIButton* buttonSigninWithEmail;
    UIToggle* toggleRemeberMe;
    UIButton* buttonForgotPassword;
    UIButton* buttonSwitchToRegister;
    UIButton* buttonSigninWithGuest;
    UITextInput* inputName;
    UITextInput* inputEmailRegister;
    UITextInput* inputPasswordRegister;
    UITextInput* inputConfirmPasswordRegister;
    UIButton* buttonRegisterWithEmail;
    UIButton* buttonSwitchToLogin;
    // Shown, with the try-again button, while the back end does not answer.
    UILabel* textServerUnreachable;
    UIButton* buttonTryAgain;
    DialogTemplate popupConfirmTemplate = QStringLiteral("PopupConfirm.qml");

signals:
    void isLoginViewChanged();

private:
    void showView(bool loginView);
    void bindButtons();
    void takeOverAuthEvents();
    void followServerReachability();
    void showServerReachability();
    Routine AutoLogin();
    Routine OnSuccess(UserData userData);
    Routine OnFailure(QString title, QString message);
};

} // namespace Tavelo
