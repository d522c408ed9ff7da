import QtQuick
import Mureva

// The confirmation dialog: title with a close button, the message, and its
// commands (a hidden cancel leaves one full-width command).
DialogFrame {
    id: root
    required property PopupConfirmController controller
    popup: controller.popup

    Item {
        width: root.contentWidth
        height: Math.max(Theme.touchMinimum, title.implicitHeight)

        Text {
            id: title
            anchors.left: parent.left
            anchors.right: close.left
            anchors.rightMargin: Theme.spacingS
            anchors.verticalCenter: parent.verticalCenter
            text: root.controller.titleText.text
            visible: root.controller.titleText.visible
            textFormat: Text.StyledText
            wrapMode: Text.Wrap
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.sectionTitleSize
            font.weight: Font.DemiBold
        }

        IconButton {
            id: close
            anchors.right: parent.right
            anchors.rightMargin: -Theme.spacingM
            anchors.verticalCenter: parent.verticalCenter
            model: root.controller.buttonNavigationClose
            glyph: "\ue5cd"
        }
    }

    Text {
        width: root.contentWidth
        text: root.controller.messageText.text
        visible: root.controller.messageText.visible
        textFormat: Text.StyledText
        wrapMode: Text.Wrap
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.bodySize
        lineHeight: 1.25
    }

    Item {
        width: root.contentWidth
        height: Theme.spacingS
    }

    Row {
        id: commands
        readonly property bool both: root.controller.buttonCancel.visible
        width: root.contentWidth
        spacing: Theme.spacingM
        layoutDirection: Qt.RightToLeft

        DialogButton {
            model: root.controller.buttonConfirm
            width: commands.both ? (commands.width - commands.spacing) / 2 : commands.width
        }
        DialogButton {
            model: root.controller.buttonCancel
            primary: false
            width: (commands.width - commands.spacing) / 2
        }
    }
}
