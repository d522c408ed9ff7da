import QtQuick
import Mureva

// The look shared by the notification templates: a rounded bar with an icon
// in the template's colour, the title in bold and the message under it.
Rectangle {
    id: bar
    property UINotification notification
    property string glyph
    property color tint: Theme.accent

    implicitHeight: Math.max(Theme.touchMinimum, texts.implicitHeight) + 2 * Theme.spacingM
    radius: Theme.cardRadius
    color: Theme.raised
    border.color: bar.tint
    border.width: 1

    Text {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: Theme.spacingL
        anchors.verticalCenter: parent.verticalCenter
        text: bar.glyph
        color: bar.tint
        font.family: Theme.iconFontFamily
        font.pixelSize: Theme.iconSize
    }

    Column {
        id: texts
        anchors.left: icon.right
        anchors.leftMargin: Theme.spacingM
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingL
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingXs

        Text {
            width: parent.width
            text: bar.notification ? bar.notification.title : ""
            visible: text.length > 0
            wrapMode: Text.Wrap
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            text: bar.notification ? bar.notification.message : ""
            visible: text.length > 0
            wrapMode: Text.Wrap
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
        }
    }
}
