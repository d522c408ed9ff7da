import QtQuick
import Mureva

// The input picture of a picture mode: empty, a card that says how to start;
// with a picture, the picture at the card's width in its own aspect ratio
// (the mask over it when there is one) and under it the size with the
// change, edit and clear commands. The area's parts default to the
// screen's own input area; guided mode shows a second one.
Rectangle {
    id: card
    required property UIGenerateScreenImageInput screen
    property UIView holder: screen.imageInputHolder
    property UIImageInputView view: screen.imageInputView
    property UIPicture picture: screen.imageInput
    property UILabel sizeText: screen.textSize
    property UIButton addButton: screen.buttonAddImage
    property UIButton clearButton: screen.buttonClearImage
    property UIPicture mask: null
    property UIButton editButton: null
    readonly property bool hasPicture: holder.active

    height: view.height
    radius: Theme.cardRadius
    color: Theme.surface
    border.color: hasPicture ? Theme.hairline : Theme.grey
    clip: true
    onWidthChanged: view.pictureWidth = width
    Component.onCompleted: view.pictureWidth = width

    Column {
        anchors.centerIn: parent
        width: parent.width - 2 * Theme.spacingXl
        spacing: Theme.spacingS
        visible: !card.hasPicture

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "\ue43e" // add a photo
            color: Theme.inactive
            font.family: Theme.iconFontFamily
            font.pixelSize: 48
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Start from a picture"
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fieldSize
            font.weight: Font.DemiBold
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Choose a photo from your gallery to work on"
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
        }
        Item {
            width: 1
            height: Theme.spacingXs
        }
        DialogButton {
            anchors.horizontalCenter: parent.horizontalCenter
            model: card.addButton
            primary: false
        }
    }

    Item {
        anchors.fill: parent
        visible: card.hasPicture

        Image {
            id: picture
            width: card.picture.size.width
            height: card.picture.size.height
            visible: card.picture.visible
            source: card.picture.source
            fillMode: Image.Stretch
            smooth: true
            mipmap: true
        }
        Image {
            anchors.fill: picture
            visible: card.mask !== null && card.mask.visible
            source: card.mask ? card.mask.source : ""
            opacity: 0.55
            smooth: true
        }

        Item {
            anchors.top: picture.bottom
            anchors.bottom: parent.bottom
            width: parent.width

            Text {
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacingL
                anchors.verticalCenter: parent.verticalCenter
                text: card.sizeText.text
                textFormat: Text.StyledText
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.captionSize
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: Theme.spacingXs
                anchors.verticalCenter: parent.verticalCenter

                IconButton {
                    model: card.addButton
                    glyph: "\ue3b0" // change the photo
                }
                IconButton {
                    visible: card.editButton !== null && card.editButton.visible
                    model: card.editButton ? card.editButton : card.addButton
                    glyph: "\ue3c9" // edit the mask
                    tint: Theme.accent
                }
                IconButton {
                    model: card.clearButton
                    glyph: "\ue872" // remove
                }
            }
        }
    }
}
