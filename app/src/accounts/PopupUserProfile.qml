import QtQuick
import Mureva

// The signed-in account: picture (or the name's initial), name, e-mail and
// sign-in kind, then (for a guest) keeping its pictures, sign-out and
// account deletion.
DialogFrame {
    id: root
    required property PopupUserProfileController controller
    popup: controller.popup

    Item {
        width: root.contentWidth
        height: Theme.touchMinimum

        Text {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "Profile"
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.sectionTitleSize
            font.weight: Font.DemiBold
        }
        Item {
            anchors.right: parent.right
            anchors.rightMargin: -Theme.spacingM
            width: Theme.touchMinimum
            height: Theme.touchMinimum
            Text {
                anchors.centerIn: parent
                text: "\ue5cd"
                color: Theme.textSecondary
                font.family: Theme.iconFontFamily
                font.pixelSize: Theme.iconSize
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.controller.OnClosePopup()
            }
        }
    }

    Rectangle {
        id: avatar
        anchors.horizontalCenter: parent.horizontalCenter
        width: Theme.buttonHeight + Theme.spacingXl
        height: width
        radius: width / 2
        color: Theme.accent
        clip: true

        Text {
            anchors.centerIn: parent
            visible: picture.status !== Image.Ready
            text: root.controller.textInitial.text.length > 0
                  ? root.controller.textInitial.text : "\ue7fd"
            color: Theme.textPrimary
            font.family: root.controller.textInitial.text.length > 0
                         ? Theme.fontFamily : Theme.iconFontFamily
            font.pixelSize: Theme.screenTitleSize
            font.weight: Font.Bold
        }
        Image {
            id: picture
            anchors.fill: parent
            source: root.controller.imageUserPic.source
            fillMode: Image.PreserveAspectCrop
            visible: status === Image.Ready
        }
    }

    ProfileRow {
        width: root.contentWidth
        caption: "Name"
        value: root.controller.textName.text
    }
    ProfileRow {
        width: root.contentWidth
        caption: "E-mail"
        value: root.controller.textEmail.text
    }
    ProfileRow {
        width: root.contentWidth
        caption: "Signed in by"
        value: root.controller.textLoginBy.text
    }

    Item {
        width: root.contentWidth
        height: Theme.spacingS
    }

    // A guest's one primary command is keeping its pictures.
    DialogButton {
        width: root.contentWidth
        model: root.controller.buttonKeepPictures
    }
    DialogButton {
        width: root.contentWidth
        model: root.controller.buttonLogout
        primary: !root.controller.buttonKeepPictures.visible
    }
    DialogButton {
        width: root.contentWidth
        model: root.controller.buttonDeleteAccount
        primary: false
        outline: Theme.failure
    }
}
