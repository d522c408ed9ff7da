import QtQuick
import Mureva

// A strip card: the picture with the in-use ring and the heart, the name
// under it; the More card shows a plus instead of a picture.
Item {
    id: root
    required property CardNetworkHomeScreenController card

    implicitWidth: 112
    implicitHeight: 150

    Rectangle {
        id: frame
        width: parent.width
        height: parent.width
        radius: Theme.cardRadius
        color: Theme.surface
        border.width: root.card.selectedIcon.active ? 3 : 1
        border.color: root.card.selectedIcon.active ? Theme.accent : Theme.hairline
        clip: true

        Image {
            id: picture
            anchors.fill: parent
            anchors.margins: frame.border.width
            source: root.card.image.source
            visible: root.card.cardMask.active && root.card.image.visible
            fillMode: Image.PreserveAspectCrop
            Component.onCompleted: root.card.setPictureItem(picture)
        }

        Column {
            anchors.centerIn: parent
            visible: root.card.cardMore.active
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "\ue145"
                color: Theme.accent
                font.family: Theme.iconFontFamily
                font.pixelSize: 36
            }
        }

        Rectangle {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: Theme.spacingS
            width: 24
            height: 24
            radius: 12
            color: Theme.accent
            visible: root.card.selectedIcon.active
            Text {
                anchors.centerIn: parent
                text: "\ue876"
                color: Theme.textPrimary
                font.family: Theme.iconFontFamily
                font.pixelSize: 18
            }
        }

        MouseArea {
            anchors.fill: parent
            onClicked: root.card.OnClickImage()
        }

        IconButton {
            anchors.right: parent.right
            anchors.top: parent.top
            model: root.card.favIcon
            glyph: "\ue87d"
            tint: Theme.failure
        }
    }

    Text {
        anchors.top: frame.bottom
        anchors.topMargin: Theme.spacingXs
        width: parent.width
        text: root.card.textName.text
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        maximumLineCount: 2
        wrapMode: Text.Wrap
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.captionSize
    }
}
