/*
 * Sends the typed e-mail and password to the authentication service and gets the answer through
 * two class-wide events, joined in Start and left in the destructor. A success replaces the app's
 * user, raises onLinked and closes the dialog; a refusal shows the reason and frees the button for
 * another try.
 */
#include "accounts/PopupGuestAccount.h"

#include "accounts/AuthManager.h"
#include "accounts/UserCollectionCheck.h"
#include "core/AppManager.h"

#include <QPointer>

namespace Tavelo {

PopupGuestAccount::PopupGuestAccount(QObject* parent)
    : UIDialog(parent)
    , inputEmail(new UITextInput(this))
    , inputPassword(new UITextInput(this))
    , buttonCreate(new UIButton(this))
    , buttonCancel(new UIButton(this))
    , textProblem(new UILabel(this)) {
    buttonCreate->setText(CREATE_TEXT);
    buttonCancel->setText(QStringLiteral("Not now"));
    textProblem->setVisible(false);
}

PopupGuestAccount::~PopupGuestAccount() {
    AuthManager::onLinkSuccess.unsubscribe(m_successHandler);
    AuthManager::onLinkFail.unsubscribe(m_failHandler);
}

void PopupGuestAccount::Start() {
    connect(buttonCreate, &UIButton::clicked, this, &PopupGuestAccount::create);
    connect(buttonCancel, &UIButton::clicked, this, [this] { popup()->Close(); });
    const QPointer<PopupGuestAccount> self(this);
    m_successHandler = AuthManager::onLinkSuccess.subscribe([self](const UserData& user) {
        if (self)
            self->linked(user);
    });
    m_failHandler = AuthManager::onLinkFail.subscribe([self](const QString& reason) {
        if (self)
            self->refused(reason);
    });
}

void PopupGuestAccount::create() {
    AuthManager* auth = AuthManager::instance();
    // A click that arrives while the dialog is closing starts no link.
    if (!auth || popup()->closing())
        return;
    textProblem->setVisible(false);
    // One link at a time: the button waits for the answer.
    buttonCreate->setInteractable(false);
    buttonCreate->setText(QStringLiteral("Creating account…"));
    auth->OnLinkGuestEmail(inputEmail->text(), inputPassword->text());
}

void PopupGuestAccount::linked(const UserData& user) {
    if (AppManager* app = AppManager::instance()) {
        auto updated = std::make_shared<UserData>(user);
        // The new record replaces the old one whole, so the picture URL the app already held is
        // carried over and wins over the one in the answer.
        if (app->userData)
            updated->profileUrl = app->userData->profileUrl;
        app->userData = updated;
        // The users document still says "GUEST"; it is rewritten as the
        // e-mail account it now is.
        rewriteUserDocument(*updated);
    }
    // Raised only after the app's user was replaced, because the profile dialog refills its labels
    // from that user inside this call.
    if (onLinked.hasHandlers())
        onLinked.raise();
    popup()->Close();
}

void PopupGuestAccount::refused(const QString& reason) {
    textProblem->setText(reason);
    textProblem->setVisible(true);
    buttonCreate->setText(CREATE_TEXT);
    buttonCreate->setInteractable(true);
}

} // namespace Tavelo
