import QtQuick
import QtQuick.Controls
import Mureva

// A picker card: tapping the picture switches the model on or off; the heart
// marks a favourite; every card shows its likes, network cards add the
// weight slider.
Rectangle {
    id: root
    required property CardNetworkPopupController card

    radius: Theme.cardRadius
    color: Theme.surface
    border.width: card.iconUsing.active ? 2 : 1
    border.color: card.iconUsing.active ? Theme.accent : Theme.hairline

    Item {
        id: pictureArea
        x: Theme.spacingS
        y: Theme.spacingS
        width: parent.width - 2 * Theme.spacingS
        height: root.card.isCheckpoint ? parent.height - 2 * Theme.spacingS - name.height
                                         - likes.height - Theme.spacingS
                                       : width * 1.25
        clip: true

        Rectangle {
            anchors.fill: parent
            radius: Theme.fieldRadius
            color: Theme.raised
        }

        Image {
            id: picture
            anchors.fill: parent
            source: root.card.cardImage.source
            visible: root.card.cardImage.visible
            fillMode: Image.PreserveAspectCrop
            Component.onCompleted: root.card.setPictureItem(picture)
        }

        MouseArea {
            anchors.fill: parent
            onClicked: root.card.ToogleUsing()
        }

        Rectangle {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: Theme.spacingXs
            width: usingLabel.implicitWidth + 2 * Theme.spacingS
            height: 24
            radius: height / 2
            color: Theme.accent
            visible: root.card.iconUsing.active
            Text {
                id: usingLabel
                anchors.centerIn: parent
                text: "\ue876 In use"
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.captionSize
                font.weight: Font.DemiBold
            }
        }

        Item {
            anchors.right: parent.right
            anchors.top: parent.top
            width: Theme.touchMinimum
            height: Theme.touchMinimum
            Rectangle {
                anchors.centerIn: parent
                width: 32
                height: 32
                radius: 16
                color: Theme.backdrop
            }
            Text {
                anchors.centerIn: parent
                text: root.card.iconFav.active ? "\ue87d" : "\ue87e"
                color: root.card.iconFav.active ? Theme.failure : Theme.textPrimary
                font.family: Theme.iconFontFamily
                font.pixelSize: 20
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.card.ToggleFav()
            }
        }
    }

    Text {
        id: name
        anchors.top: pictureArea.bottom
        anchors.topMargin: Theme.spacingS
        x: Theme.spacingS
        width: parent.width - 2 * Theme.spacingS
        text: root.card.textCardName.text
        elide: Text.ElideRight
        maximumLineCount: 2
        wrapMode: Text.Wrap
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.bodySize
        font.weight: Font.DemiBold
    }

    Text {
        id: likes
        anchors.top: name.bottom
        x: Theme.spacingS
        text: "\ue8dc " + root.card.textLikes.text
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.captionSize
    }

    Item {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacingXs
        x: Theme.spacingS
        width: parent.width - 2 * Theme.spacingS
        height: Theme.touchMinimum
        visible: !root.card.isCheckpoint

        Slider {
            id: weight
            anchors.left: parent.left
            anchors.right: amount.left
            anchors.verticalCenter: parent.verticalCenter
            from: root.card.slider.minValue
            to: root.card.slider.maxValue
            stepSize: 1
            snapMode: Slider.SnapAlways
            value: root.card.slider.value
            // Only the user's moves change the weight; the binding above
            // follows the configuration.
            onMoved: root.card.OnSliderValueChanged(value)
        }

        Text {
            id: amount
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            horizontalAlignment: Text.AlignRight
            text: root.card.sliderText.text
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.captionSize
        }
    }
}
