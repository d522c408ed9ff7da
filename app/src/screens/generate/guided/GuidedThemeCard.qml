import QtQuick
import Mureva

// One theme of guided mode's chooser: a gradient with the theme's symbol,
// its title and one line saying what it makes. The whole card is the button.
Rectangle {
    id: card
    required property UIButton model
    property string glyph
    property string line
    property color from
    property color to

    radius: Theme.cardRadius
    clip: true
    gradient: Gradient {
        orientation: Gradient.Vertical
        GradientStop { position: 0; color: card.from }
        GradientStop { position: 1; color: card.to }
    }
    border.color: area.pressed ? Theme.textPrimary : "transparent"

    Text {
        x: Theme.spacingL
        y: Theme.spacingL
        text: card.glyph
        color: Theme.textPrimary
        font.family: Theme.iconFontFamily
        font.pixelSize: 40
    }
    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.spacingL
        spacing: Theme.spacingXs

        Text {
            width: parent.width
            text: card.model.text
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fieldSize
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
        }
        Text {
            width: parent.width
            text: card.line
            color: Qt.rgba(1, 1, 1, 0.82)
            font.family: Theme.fontFamily
            font.pixelSize: Theme.captionSize
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: card.model.click()
    }
}
