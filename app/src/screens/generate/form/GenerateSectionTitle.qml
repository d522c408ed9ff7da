import QtQuick
import Mureva

// A section's title on the generation form, with an optional text command
// at the right.
Item {
    id: title
    property alias text: label.text
    property UIButton command: null
    property string commandText
    implicitHeight: Theme.touchMinimum

    Text {
        id: label
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fieldSize
        font.weight: Font.DemiBold
    }

    Item {
        anchors.right: parent.right
        height: parent.height
        width: Math.max(Theme.touchMinimum, commandLabel.implicitWidth)
        visible: title.command !== null && title.command.visible

        Text {
            id: commandLabel
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: title.commandText
            color: Theme.accent
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
            font.weight: Font.Medium
        }
        MouseArea {
            anchors.fill: parent
            onClicked: title.command.click()
        }
    }
}
