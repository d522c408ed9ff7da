import QtQuick
import Mureva

// The header of an expandable section: the visible one of its two buttons
// (open while closed, close while open) with the matching chevron.
Item {
    id: header
    required property UIButton open
    required property UIButton closed
    readonly property UIButton shown: open.visible ? open : closed
    implicitHeight: Theme.touchMinimum + Theme.spacingXs

    Text {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: header.shown.text
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fieldSize
        font.weight: Font.DemiBold
    }
    Text {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: header.open.visible ? "\ue5ce" : "\ue5cf"
        color: Theme.textSecondary
        font.family: Theme.iconFontFamily
        font.pixelSize: Theme.iconSize
    }
    MouseArea {
        anchors.fill: parent
        onClicked: header.shown.click()
    }
}
