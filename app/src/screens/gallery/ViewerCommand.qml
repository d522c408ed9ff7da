import QtQuick
import Mureva

// One command of the viewer's bar: an icon over its name, in the colour the
// controller gives the button (accent when it reacts, grey when it does not).
Item {
    id: command
    required property UIButton model
    property string glyph

    implicitWidth: Theme.touchMinimum + Theme.spacingXl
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

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: command.glyph
            color: command.model.color
            font.family: Theme.iconFontFamily
            font.pixelSize: Theme.iconSize
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: command.model.text
            color: command.model.interactable ? Theme.textPrimary : Theme.grey
            font.family: Theme.fontFamily
            font.pixelSize: Theme.captionSize
        }
    }
    MouseArea {
        id: tap
        anchors.fill: parent
        onClicked: command.model.click()
    }
}
