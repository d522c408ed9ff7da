#pragma once

#include "ui/UIButton.h"
#include "ui/UIDialog.h"
#include "ui/UIEvent.h"
#include "ui/UILabel.h"
#include "ui/UITextInput.h"

#include <QtQml/qqmlregistration.h>

namespace Tavelo {

class UserData;

// Turns the signed-in guest into an e-mail account in place, so its
// pictures stay its own. A refusal or an unreachable server leaves the
// dialog open with the reason, and the guest signed in as before.
class PopupGuestAccount : public Tavelo::UIDialog {
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupGuestAccountController)
    QML_UNCREATABLE("made by OpenDialog")
    Q_PROPERTY(Tavelo::UITextInput* inputEmail MEMBER inputEmail CONSTANT)
    Q_PROPERTY(Tavelo::UITextInput* inputPassword MEMBER inputPassword CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonCreate MEMBER buttonCreate CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonCancel MEMBER buttonCancel CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textProblem MEMBER textProblem CONSTANT)
public:
    static inline const QString CREATE_TEXT = QStringLiteral("Create account");

    explicit PopupGuestAccount(QObject* parent = nullptr);
    ~PopupGuestAccount() override;

    UITextInput* inputEmail;
    UITextInput* inputPassword;
    UIButton* buttonCreate;
    UIButton* buttonCancel;
    UILabel* textProblem;
    // After the app's user became the e-mail account.
    UIEvent<> onLinked;

protected:
    void Start() override;

private:
    void create();
    void linked(const UserData& user);
    void refused(const QString& reason);

    int m_successHandler = 0;
    int m_failHandler = 0;
};

} // namespace Tavelo
