import QtQuick
import Mureva

// A dialog's title with its close button at the right.
Item {
    id: header
    property alias text: title.text
    signal closeClicked()
    implicitHeight: Theme.touchMinimum

    Text {
        id: title
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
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
            objectName: "close"
            anchors.fill: parent
            onClicked: header.closeClicked()
        }
    }
}
