/*
 * Declares the controller of the account dialog, whose labels and buttons QML reaches through
 * constant properties: their content changes, the pointers do not. Clicks start work in the
 * authentication service, and the public events report its outcome later, so an opener should
 * subscribe to them rather than watch the buttons.
 */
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
class PopupUserProfile : public Tavelo::UIDialog {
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
    // Offered to a guest only.
    Q_PROPERTY(Tavelo::UIButton* buttonKeepPictures MEMBER buttonKeepPictures CONSTANT)
public:
    using OnLogout = std::function<void()>;
    using OnDeleteSuccess = std::function<void()>;
    using OnDeleteFail = std::function<void(const QString&)>;

    // Heads both the guest's warning and the ordinary question.
    static inline const QString DELETE_TITLE = QStringLiteral("Delete User");
    static inline const QString DELETE_QUESTION = QStringLiteral(
        "Are you sure to delete current user? All previous artwork will not be accessible after "
        "user deleteion.");
    static inline const QString KEEP_PICTURES_TEXT =
        QStringLiteral("Keep your pictures: create an account");
    static inline const QString GUEST_SIGN_OUT_WARNING =
        QStringLiteral("Once you sign out, nobody can sign in to this guest account again, so "
                       "its pictures will no longer be reachable.");
    // Like DELETE_ANYWAY_TEXT, this goes on the cancel button of the guest's warning, which
    // carries out the command there.
    static inline const QString SIGN_OUT_ANYWAY_TEXT = QStringLiteral("Sign out anyway");
    static inline const QString DELETE_ANYWAY_TEXT = QStringLiteral("Delete anyway");
    static inline const QString GUEST_DELETE_WARNING = QStringLiteral(
        "Deleting the guest account leaves its pictures where they can no longer be reached.");

    explicit PopupUserProfile(QObject* parent = nullptr);
    ~PopupUserProfile() override;

    // Closes the dialog (the title bar's close button).
    Q_INVOKABLE void OnClosePopup();

    // The controls are created in the constructor and stay the same objects from then on.
    UIPicture* imageUserPic;
    UILabel* textName;
    UILabel* textEmail;
    UILabel* textLoginBy;
    UILabel* textInitial;
    UIButton* buttonUploadProfilePic;
    UIButton* buttonLogout;
    UIButton* buttonDeleteAccount;
    UIButton* buttonKeepPictures;
    // Both templates are read at each opening, so a change made before then takes effect.
    DialogTemplate popupConfirmTemplate = QStringLiteral("PopupConfirm.qml");
    DialogTemplate popupGuestAccountTemplate = QStringLiteral("PopupGuestAccount.qml");
    // Raised when AuthManager reports the sign-out, not when the button is clicked.
    UIEvent<> onLogout;
    UIEvent<> onDeleteSuccess;
    // Passes on the error text exactly as AuthManager reported it.
    UIEvent<const QString&> onDeleteFail;
    // The guest became an e-mail account (the labels show it already).
    UIEvent<> onAccountLinked;

protected:
    void Start() override;

private:
    void bindButtons();
    void takeOverAuthEvents();
    // Runs at start and again after a guest was linked, so it has to set what differs between the
    // two kinds of account in both cases.
    void fillLabels();
    void askToDelete();
    void openGuestAccount();
    // proceed is a plain function pointer, which is why signOut and deleteUser are static.
    void warnGuest(const QString& title, const QString& warning, const QString& command,
                   void (*proceed)());
    // Asked anew at each click, since linking can end the guest account while the dialog is open.
    static bool isGuest();
    static void signOut();
    static void deleteUser();

    ImageUserProfile* m_picture;
    // Numbers given by subscribe, 0 until Start has run; the destructor needs them to remove the
    // two deletion handlers.
    int m_deleteSuccessHandler = 0;
    int m_deleteFailHandler = 0;
};

} // namespace Tavelo
