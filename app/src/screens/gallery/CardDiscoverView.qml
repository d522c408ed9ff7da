import QtQuick
import Mureva

// One card of an artwork grid: the picture (or its placeholder), a mark while
// its uploads wait, then the date and size, the author, and the like,
// information and delete buttons.
Rectangle {
    id: root
    required property CardDiscover card
    width: card.width
    height: card.height
    radius: Theme.cardRadius
    color: Theme.surface

    Item {
        id: pictureArea
        width: parent.width
        height: root.card.pictureHeight

        Rectangle {
            anchors.fill: parent
            color: Theme.raised
        }
        Image {
            id: picture
            anchors.fill: parent
            source: root.card.cardImage.source
            visible: !root.card.pictureMissing && root.card.cardImage.visible
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        Column {
            anchors.centerIn: parent
            visible: root.card.pictureMissing
            spacing: Theme.spacingXs
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "\ue3ad"
                color: Theme.inactive
                font.family: Theme.iconFontFamily
                font.pixelSize: Theme.iconSize
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Picture unavailable"
                color: Theme.inactive
                font.family: Theme.fontFamily
                font.pixelSize: Theme.captionSize
            }
        }
        Rectangle {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: Theme.spacingS
            visible: root.card.waitingUpload
            width: waitingRow.implicitWidth + 2 * Theme.spacingS
            height: waitingRow.implicitHeight + Theme.spacingXs * 2
            radius: height / 2
            color: Theme.backdrop
            Row {
                id: waitingRow
                anchors.centerIn: parent
                spacing: Theme.spacingXs
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\ue2c3"
                    color: Theme.textPrimary
                    font.family: Theme.iconFontFamily
                    font.pixelSize: Theme.bodySize
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Waiting to upload"
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.captionSize
                }
            }
        }
        MouseArea {
            objectName: "CardPicture"
            anchors.fill: parent
            onClicked: root.card.buttonImage.click()
        }
        Rectangle {
            objectName: "CardSelected"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: Theme.spacingS
            visible: root.card.iconSelected !== null && root.card.iconSelected.active
            width: Theme.iconSize + Theme.spacingS
            height: width
            radius: width / 2
            color: Theme.accent
            Text {
                anchors.centerIn: parent
                text: "\ue5ca"
                color: Theme.textPrimary
                font.family: Theme.iconFontFamily
                font.pixelSize: Theme.iconSize
            }
        }
    }

    Item {
        anchors.top: pictureArea.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: Theme.spacingM
        anchors.rightMargin: Theme.spacingXs

        Text {
            id: date
            anchors.top: parent.top
            anchors.topMargin: Theme.spacingS
            anchors.left: parent.left
            text: root.card.textDate.text
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.captionSize
        }
        Text {
            anchors.baseline: date.baseline
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingS
            text: root.card.textDimension.text
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.captionSize
        }
        Text {
            id: author
            anchors.top: date.bottom
            anchors.topMargin: Theme.spacingXs
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingS
            text: root.card.textName.text.length > 0 ? root.card.textName.text : "Unknown artist"
            elide: Text.ElideRight
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
            font.weight: Font.Medium
        }
        Row {
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.leftMargin: -Theme.spacingM + Theme.spacingXs
            height: Theme.touchMinimum

            Item {
                width: likeRow.implicitWidth + Theme.spacingM
                height: Theme.touchMinimum
                Row {
                    id: likeRow
                    anchors.centerIn: parent
                    spacing: Theme.spacingXs
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        // A curated card's mark is its publish flag: a lit globe when
                        // published, a struck-out eye when not.
                        text: root.card.markIsPublish ? (root.card.buttonFavOn.visible ? "\ue80b" : "\ue8f5")
                                                      : (root.card.buttonFavOn.visible ? "\ue87d" : "\ue87e")
                        color: !root.card.buttonFavOn.visible ? Theme.textSecondary
                                                              : root.card.markIsPublish ? Theme.success : Theme.failure
                        font.family: Theme.iconFontFamily
                        font.pixelSize: Theme.iconSize
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.card.textLikes.text
                        color: Theme.textSecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.captionSize
                    }
                }
                MouseArea {
                    objectName: "CardMark"
                    anchors.fill: parent
                    onClicked: root.card.buttonFavOn.visible ? root.card.buttonFavOn.click()
                                                             : root.card.buttonFavOff.click()
                }
            }
        }
        Row {
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            IconButton {
                model: root.card.buttonInfo
                glyph: "\ue88e"
            }
            IconButton {
                model: root.card.buttonDelete
                glyph: "\ue872"
            }
        }
    }

    // Rounds the picture's corners too: a frame in the page's colour whose
    // inner edge is the card's rounded outline (Qt Quick clips to
    // rectangles only).
    Rectangle {
        readonly property int band: Theme.spacingS
        x: -band
        y: -band
        width: root.width + 2 * band
        height: root.height + 2 * band
        radius: Theme.cardRadius + band
        color: "transparent"
        border.width: band
        border.color: Theme.background
    }
}
