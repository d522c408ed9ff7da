import QtQuick
import Mureva

// The guest's way to keep its pictures: an e-mail address and a password for
// the same account, the reason of a refusal under them, then the commands.
DialogFrame {
    id: root
    required property PopupGuestAccountController controller
    popup: controller.popup

    Text {
        width: root.contentWidth
        text: "Keep your pictures"
        wrapMode: Text.Wrap
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.sectionTitleSize
        font.weight: Font.DemiBold
    }
    Text {
        width: root.contentWidth
        text: "Give this guest account an e-mail address and a password, and every picture you made stays yours."
        wrapMode: Text.Wrap
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.bodySize
        lineHeight: 1.25
    }
    AccountField {
        objectName: "guestAccountEmail"
        width: root.contentWidth
        model: root.controller.inputEmail
        placeholderText: "E-mail"
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
    }
    AccountField {
        objectName: "guestAccountPassword"
        width: root.contentWidth
        model: root.controller.inputPassword
        placeholderText: "Password (at least 8 characters)"
        secret: true
    }
    Text {
        objectName: "guestAccountProblem"
        width: root.contentWidth
        visible: root.controller.textProblem.visible
        text: root.controller.textProblem.text
        wrapMode: Text.Wrap
        color: Theme.failure
        font.family: Theme.fontFamily
        font.pixelSize: Theme.bodySize
    }
    DialogButton {
        width: root.contentWidth
        model: root.controller.buttonCreate
    }
    DialogButton {
        width: root.contentWidth
        model: root.controller.buttonCancel
        link: true
    }
}
