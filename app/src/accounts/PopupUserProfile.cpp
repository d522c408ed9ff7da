#include "accounts/PopupUserProfile.h"

#include "accounts/AuthManager.h"
#include "accounts/ImageUserProfile.h"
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
    , m_picture(new ImageUserProfile(imageUserPic, this)) {
    // Nothing uploads a profile picture yet, so the button is not offered.
    buttonUploadProfilePic->setVisible(false);
    buttonLogout->setText(QStringLiteral("Sign out"));
    buttonDeleteAccount->setText(QStringLiteral("Delete account"));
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
    connect(buttonLogout, &UIButton::clicked, this, [] {
        if (AuthManager* auth = AuthManager::instance())
            auth->OnCommonLogout();
    });
    connect(buttonDeleteAccount, &UIButton::clicked, this, &PopupUserProfile::askToDelete);
}

void PopupUserProfile::takeOverAuthEvents() {
    AuthManager::ClearAllListener();
    const QPointer<PopupUserProfile> self(this);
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
    if (!app || !app->userData)
        return;
    const UserData& user = *app->userData;
    // A guest's user name is the account's internal id, which means nothing
    // to its owner.
    const bool guest = user.loginProvider == LOGIN_PROVIDER::GUEST;
    textName->setText(guest ? QStringLiteral("Guest") : user.username);
    textEmail->setText(user.email);
    textLoginBy->setText(guest ? QStringLiteral("Guest") : loginProviderName(user.loginProvider));
    const QString name = user.username.trimmed();
    textInitial->setText(guest || name.isEmpty() ? QString() : name.left(1).toUpper());
    m_picture->Start();
}

void PopupUserProfile::askToDelete() {
    // Shown without the dimmed backdrop, over this dialog.
    auto* question = OpenDialog<PopupConfirm>(
        this, popupConfirmTemplate,
        [](PopupConfirm& popup) { popup.Init(DELETE_TITLE, DELETE_QUESTION); }, false);
    question->buttonConfirm->setText(QStringLiteral("Delete"));
    question->onConfirm.subscribe([] {
        if (AuthManager* auth = AuthManager::instance())
            auth->DeleteUser();
    });
}

} // namespace Tavelo
