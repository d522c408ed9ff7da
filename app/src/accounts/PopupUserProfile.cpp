/*
 * Shows the signed-in account and lets its owner sign out, delete it or, as a guest, turn it into
 * an e-mail account. Start wires the buttons, takes over the authentication service's class-wide
 * events and fills the labels. After that, commands go to AuthManager, and its answers come back
 * as events that are passed on to the opener. A sign-out or deletion does not close this dialog by
 * itself.
 */
#include "accounts/PopupUserProfile.h"

#include "accounts/AuthManager.h"
#include "accounts/ImageUserProfile.h"
#include "accounts/PopupGuestAccount.h"
#include "core/AppManager.h"
#include "ui/PopupConfirm.h"

namespace Tavelo {

PopupUserProfile::PopupUserProfile(QObject* parent)
    : UIDialog(parent)
    , imageUserPic(new UIPicture(this))
    , textName(new UILabel(this))
    , textEmail(new UILabel(this))
    , textLoginBy(new UILabel(this))
    , textInitial(new UILabel(this))
    , buttonUploadProfilePic(new UIButton(this))
    , buttonLogout(new UIButton(this))
    , buttonDeleteAccount(new UIButton(this))
    , buttonKeepPictures(new UIButton(this))
    , m_picture(new ImageUserProfile(imageUserPic, this)) {
    // Nothing uploads a profile picture yet, so the button is not offered.
    buttonUploadProfilePic->setVisible(false);
    buttonLogout->setText(QStringLiteral("Sign out"));
    buttonDeleteAccount->setText(QStringLiteral("Delete account"));
    buttonKeepPictures->setText(KEEP_PICTURES_TEXT);
    // Hidden until fillLabels finds that the user is a guest.
    buttonKeepPictures->setVisible(false);
}

PopupUserProfile::~PopupUserProfile() {
    // The deletion events are not cleared by the next screen's take-over;
    // this dialog's forwarders go with it.
    AuthManager::onDeleteSuccess.unsubscribe(m_deleteSuccessHandler);
    AuthManager::onDeleteFail.unsubscribe(m_deleteFailHandler);
}

void PopupUserProfile::Start() {
    bindButtons();
    takeOverAuthEvents();
    fillLabels();
}

void PopupUserProfile::OnClosePopup() {
    popup()->Close();
}

void PopupUserProfile::bindButtons() {
    connect(buttonLogout, &UIButton::clicked, this, [this] {
        // Only a guest is asked first; an e-mail user can sign in again, so the sign-out goes
        // ahead at once.
        if (isGuest())
            warnGuest(QStringLiteral("Sign out"), GUEST_SIGN_OUT_WARNING, SIGN_OUT_ANYWAY_TEXT,
                      &signOut);
        else
            signOut();
    });
    connect(buttonDeleteAccount, &UIButton::clicked, this, [this] {
        // Both paths ask before deleting, but the guest's question also offers to create an
        // account instead.
        if (isGuest())
            warnGuest(DELETE_TITLE, GUEST_DELETE_WARNING, DELETE_ANYWAY_TEXT, &deleteUser);
        else
            askToDelete();
    });
    connect(buttonKeepPictures, &UIButton::clicked, this, &PopupUserProfile::openGuestAccount);
}

// False when there is no app or no user, so the buttons then take the path of an ordinary account.
bool PopupUserProfile::isGuest() {
    const AppManager* app = AppManager::instance();
    return app && app->userData && app->userData->loginProvider == LOGIN_PROVIDER::GUEST;
}

void PopupUserProfile::signOut() {
    if (AuthManager* auth = AuthManager::instance())
        auth->OnCommonLogout();
}

void PopupUserProfile::deleteUser() {
    if (AuthManager* auth = AuthManager::instance())
        auth->DeleteUser();
}

// A guest's pictures belong to an account nobody can sign in to again: the
// dialog says so and offers the account first; the command itself is the
// quieter choice.
void PopupUserProfile::warnGuest(const QString& title, const QString& warning,
                                 const QString& command, void (*proceed)()) {
    // The callback holds title and warning by reference, so it may run only during this call.
    auto* question = OpenDialog<PopupConfirm>(
        this, popupConfirmTemplate, [&](PopupConfirm& popup) { popup.Init(title, warning); },
        false);
    // The usual roles are swapped: the confirm button leads to creating an account, while the
    // cancel button carries out the command, for example "Sign out anyway".
    question->buttonConfirm->setText(PopupGuestAccount::CREATE_TEXT);
    question->buttonCancel->setText(command);
    question->onConfirm.subscribe([self = QPointer(this)] {
        if (self)
            self->openGuestAccount();
    });
    // With this dialog as the context object, Qt drops the connection when the dialog is
    // destroyed.
    connect(question->buttonCancel, &UIButton::clicked, this, proceed);
}

void PopupUserProfile::openGuestAccount() {
    auto* dialog =
        OpenDialog<PopupGuestAccount>(this, popupGuestAccountTemplate, [](PopupGuestAccount&) {});
    // The app's user is already the e-mail account when this runs, so refilling the labels shows
    // the new data and hides the keep-pictures button. The opener is told last and finds the
    // dialog up to date.
    dialog->onLinked.subscribe([self = QPointer(this)] {
        if (!self)
            return;
        self->fillLabels();
        if (self->onAccountLinked.hasHandlers())
            self->onAccountLinked.raise();
    });
}

void PopupUserProfile::takeOverAuthEvents() {
    // Cleared before subscribing; the other way round, this dialog's own logout handler would be
    // dropped too.
    AuthManager::ClearAllListener();
    const QPointer<PopupUserProfile> self(this);
    // No handler number is kept for this one: once the dialog is gone, the QPointer is null and
    // the handler does nothing.
    AuthManager::onLogout.subscribe([self] {
        if (self && self->onLogout.hasHandlers())
            self->onLogout.raise();
    });
    m_deleteSuccessHandler = AuthManager::onDeleteSuccess.subscribe([self] {
        if (self && self->onDeleteSuccess.hasHandlers())
            self->onDeleteSuccess.raise();
    });
    m_deleteFailHandler = AuthManager::onDeleteFail.subscribe([self](const QString& error) {
        if (self && self->onDeleteFail.hasHandlers())
            self->onDeleteFail.raise(error);
    });
}

void PopupUserProfile::fillLabels() {
    const AppManager* app = AppManager::instance();
    // Without a user the labels stay as they are.
    if (!app || !app->userData)
        return;
    const UserData& user = *app->userData;
    // A guest's user name is the account's internal id, which means nothing
    // to its owner.
    const bool guest = user.loginProvider == LOGIN_PROVIDER::GUEST;
    textName->setText(guest ? QStringLiteral("Guest") : user.username);
    textEmail->setText(user.email);
    textLoginBy->setText(guest ? QStringLiteral("Guest") : loginProviderName(user.loginProvider));
    textInitial->setText(user.avatarInitial());
    buttonKeepPictures->setVisible(guest);
    // Runs on every fill, so the picture is requested again after a guest was linked.
    m_picture->Start();
}

void PopupUserProfile::askToDelete() {
    // Shown without the dimmed backdrop, over this dialog.
    auto* question = OpenDialog<PopupConfirm>(
        this, popupConfirmTemplate,
        [](PopupConfirm& popup) { popup.Init(DELETE_TITLE, DELETE_QUESTION); }, false);
    question->buttonConfirm->setText(QStringLiteral("Delete"));
    // Captures nothing, so the deletion does not depend on this dialog still existing.
    question->onConfirm.subscribe([] {
        if (AuthManager* auth = AuthManager::instance())
            auth->DeleteUser();
    });
}

} // namespace Tavelo
