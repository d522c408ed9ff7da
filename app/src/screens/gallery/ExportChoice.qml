import QtQuick
import Mureva

// A row of the export dialog: an icon, a title and one line saying what it does.
Rectangle {
    id: choice
    property string glyph
    property string title
    property string detail
    signal chosen()

    implicitHeight: Theme.buttonHeight + Theme.spacingS
    radius: Theme.cardRadius
    color: tap.pressed ? Theme.hairline : Theme.surface
    border.color: Theme.hairline

    Text {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: Theme.spacingL
        anchors.verticalCenter: parent.verticalCenter
        text: choice.glyph
        color: Theme.accent
        font.family: Theme.iconFontFamily
        font.pixelSize: Theme.iconSize
    }
    Column {
        anchors.left: icon.right
        anchors.leftMargin: Theme.spacingL
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingL
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            width: parent.width
            text: choice.title
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fieldSize
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            text: choice.detail
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.captionSize
            elide: Text.ElideRight
        }
    }
    MouseArea {
        id: tap
        anchors.fill: parent
        onClicked: choice.chosen()
    }
}
