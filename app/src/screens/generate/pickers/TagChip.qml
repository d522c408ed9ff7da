import QtQuick
import Mureva

// One tag chip where its layout placed it: a touch-high item with the
// coloured pill inside.
Item {
    id: chip
    required property UITag tag

    x: tag.position.x
    y: -tag.position.y
    width: tag.width
    height: tag.height

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 2 * Theme.chipRadius
        radius: Theme.chipRadius
        // A command is outlined in its colour; a tag is filled with it.
        color: chip.tag.isCommand ? (tap.pressed ? Theme.hairline : "transparent")
                                  : (tap.pressed ? Qt.darker(chip.tag.color, 1.2) : chip.tag.color)
        border.width: chip.tag.isCommand ? 1 : 0
        border.color: chip.tag.color
    }

    Text {
        anchors.centerIn: parent
        width: parent.width - Theme.spacingL
        horizontalAlignment: Text.AlignHCenter
        text: chip.tag.text
        elide: Text.ElideRight
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.bodySize
    }

    MouseArea {
        id: tap
        anchors.fill: parent
        onClicked: chip.tag.OnClick()
    }
}
