import QtQuick
import Mureva

// One command of the viewer's bar: an icon over its name. The screen's one
// primary command sits on an accent disc; the others are quieter, and one
// that is off shows the controller's grey and, tapped, asks to be explained.
Item {
    id: command
    required property UIButton model
    property string glyph
    property bool primary: false
    signal unavailableTapped()

    // As wide as the label with room on both sides, never below a thumb's
    // width; the bar shares out what is left.
    implicitWidth: Math.max(Theme.touchMinimum,
                            label.implicitWidth + 2 * Theme.spacingS)
    implicitHeight: Theme.touchMinimum + Theme.spacingL
    visible: model.visible

    Rectangle {
        anchors.fill: parent
        radius: Theme.cardRadius
        color: Theme.hairline
        visible: tap.pressed && command.model.interactable
    }
    Column {
        anchors.centerIn: parent
        spacing: Theme.spacingXs

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Theme.iconSize + Theme.spacingL
            height: Theme.iconSize + Theme.spacingXs
            radius: height / 2
            color: command.primary && command.model.interactable ? Theme.accent : "transparent"

            Text {
                anchors.centerIn: parent
                text: command.glyph
                color: !command.model.interactable ? command.model.color
                       : command.primary ? Theme.textPrimary : Theme.textSecondary
                font.family: Theme.iconFontFamily
                font.pixelSize: Theme.iconSize
            }
        }
        Text {
            id: label
            anchors.horizontalCenter: parent.horizontalCenter
            text: command.model.text
            color: !command.model.interactable ? Theme.grey
                   : command.primary ? Theme.textPrimary : Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.captionSize
            font.weight: command.primary ? Font.DemiBold : Font.Normal
        }
    }
    MouseArea {
        id: tap
        anchors.fill: parent
        onClicked: command.model.interactable ? command.model.click()
                                              : command.unavailableTapped()
    }
}
