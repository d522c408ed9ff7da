import QtQuick
import Mureva

// One command of the viewer's bar: an icon over its name, in the colour the
// controller gives the button (accent when it reacts, grey when it does not).
Item {
    id: command
    required property UIButton model
    property string glyph

    // As wide as the label with room on both sides, never below a thumb's
    // width; the bar shares out what is left.
    implicitWidth: Math.max(Theme.touchMinimum,
                            label.implicitWidth + 2 * Theme.spacingS)
    implicitHeight: Theme.touchMinimum + Theme.spacingL
    visible: model.visible
    // A command that does not react takes no taps (and says so to whoever
    // looks for what can be tapped).
    enabled: model.interactable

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
            id: label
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
