import QtQuick
import Mureva

// A round icon button of at least the touch size, bound to a button model.
Item {
    id: root
    required property UIButton model
    property string glyph
    property color tint: Theme.textSecondary

    implicitWidth: Theme.touchMinimum
    implicitHeight: Theme.touchMinimum
    visible: model.visible
    opacity: model.interactable ? 1 : 0.5

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.hairline
        visible: tap.pressed
    }

    Text {
        anchors.centerIn: parent
        text: root.glyph
        color: root.tint
        font.family: Theme.iconFontFamily
        font.pixelSize: Theme.iconSize
    }

    MouseArea {
        id: tap
        anchors.fill: parent
        onClicked: root.model.click()
    }
}
