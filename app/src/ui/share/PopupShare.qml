import QtQuick
import Mureva

// The desktop's share sheet: what would be shared (title, subject, text and
// the picture's file), copied with one button or found in its folder.
DialogFrame {
    id: root
    required property PopupShareController controller
    popup: controller.popup

    GenerateDialogHeader {
        width: root.contentWidth
        text: "Share \"" + root.controller.title + "\""
        onCloseClicked: root.controller.OnClose()
    }
    Text {
        width: root.contentWidth
        text: root.controller.subject
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fieldSize
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
    }
    Rectangle {
        width: root.contentWidth
        height: shareText.implicitHeight + 2 * Theme.spacingM
        radius: Theme.fieldRadius
        color: Theme.surface
        border.color: Theme.hairline

        Text {
            id: shareText
            x: Theme.spacingM
            y: Theme.spacingM
            width: parent.width - 2 * Theme.spacingM
            text: root.controller.text
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
            wrapMode: Text.Wrap
        }
    }
    Text {
        width: root.contentWidth
        text: "File: " + root.controller.fileName
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.captionSize
        elide: Text.ElideMiddle
    }
    DialogButton {
        width: root.contentWidth
        model: root.controller.buttonCopyText
    }
    DialogButton {
        width: root.contentWidth
        model: root.controller.buttonOpenFolder
        primary: false
    }
}
