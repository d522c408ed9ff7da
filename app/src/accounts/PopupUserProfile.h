#pragma once

#include "ui/DialogOpener.h"
#include "ui/UIButton.h"
#include "ui/UIEvent.h"
#include "ui/UILabel.h"
#include "ui/UIPicture.h"

#include <QtQml/qqmlregistration.h>

namespace Tavelo {

class ImageUserProfile;

// The signed-in account: name, e-mail, how the user signed in, and sign-out
// and deletion. The outcomes go to the opener through the dialog's own events.
class PopupUserProfile : public UIDialog {
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupUserProfileController)
    QML_UNCREATABLE("made by OpenDialog")
    Q_PROPERTY(Tavelo::UIPicture* imageUserPic MEMBER imageUserPic CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textName MEMBER textName CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textEmail MEMBER textEmail CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textLoginBy MEMBER textLoginBy CONSTANT)
    // The avatar's letter; empty for a guest, whose avatar is a person symbol.
    Q_PROPERTY(Tavelo::UILabel* textInitial MEMBER textInitial CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonUploadProfilePic MEMBER buttonUploadProfilePic CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonLogout MEMBER buttonLogout CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonDeleteAccount MEMBER buttonDeleteAccount CONSTANT)
public:
    using OnLogout = std::function<void()>;
    using OnDeleteSuccess = std::function<void()>;
    using OnDeleteFail = std::function<void(const QString&)>;

    static inline const QString DELETE_TITLE = QStringLiteral("Delete User");
    static inline const QString DELETE_QUESTION = QStringLiteral(
        "Are you sure to delete current user? All previous artwork will not be accessible after "
        "user deleteion.");

    explicit PopupUserProfile(QObject* parent = nullptr);
    ~PopupUserProfile() override;

    // Closes the dialog (the title bar's close button).
    Q_INVOKABLE void OnClosePopup();

    UIPicture* imageUserPic;
    UILabel* textName;
    UILabel* textEmail;
    UILabel* textLoginBy;
    UILabel* textInitial;
    UIButton* buttonUploadProfilePic;
    UIButton* buttonLogout;
    UIButton* buttonDeleteAccount;
    DialogTemplate popupConfirmTemplate = QStringLiteral("PopupConfirm.qml");
    UIEvent<> onLogout;
    UIEvent<> onDeleteSuccess;
    UIEvent<const QString&> onDeleteFail;

protected:
    void Start() override;

private:
    void bindButtons();
    void takeOverAuthEvents();
    void fillLabels();
    void askToDelete();

    ImageUserProfile* m_picture;
    int m_deleteSuccessHandler = 0;
    int m_deleteFailHandler = 0;
};

} // namespace Tavelo
