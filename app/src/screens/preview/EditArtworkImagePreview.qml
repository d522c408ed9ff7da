import QtQuick
import Mureva

// One picture slot at the size its controller gives it: the finished picture,
// or a softly pulsing placeholder with the job's status and, on the
// self-hosted route, the progress bar with its percentage; a ring while the
// slot is the selected one, and the heart where the slot has one.
Item {
    id: slot
    required property UIEditArtworkImagePreview model
    // Smaller slots (the viewer's previews) leave out the status texts.
    property bool compact: false
    // The owner hides the heart where a picture cannot be liked.
    property bool favouritesShown: true

    width: model.size.width
    height: model.size.height
    visible: model.shown

    Rectangle {
        id: placeholder
        anchors.fill: parent
        visible: slot.model.creatingImage.active
        radius: Theme.cardRadius
        color: Theme.surface
        border.color: Theme.hairline

        SequentialAnimation on opacity {
            running: placeholder.visible
            loops: Animation.Infinite
            NumberAnimation { from: 1; to: 0.55; duration: 900; easing.type: Easing.InOutSine }
            NumberAnimation { from: 0.55; to: 1; duration: 900; easing.type: Easing.InOutSine }
        }

        Text {
            anchors.centerIn: parent
            text: "\ue3f4"
            color: Theme.grey
            font.family: Theme.iconFontFamily
            font.pixelSize: slot.compact ? Theme.iconSize : Theme.wordmarkSize
        }

        Column {
            visible: !slot.compact
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: Theme.spacingM
            spacing: Theme.spacingS

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: slot.model.textStatusText.text.length > 0 ? slot.model.textStatusText.text
                                                                 : "Creating…"
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.bodySize
                elide: Text.ElideRight
            }

            Item {
                visible: slot.model.progressBarGroup.active
                width: parent.width
                height: Theme.spacingL

                Rectangle {
                    id: track
                    anchors.left: parent.left
                    anchors.right: percent.left
                    anchors.rightMargin: Theme.spacingS
                    anchors.verticalCenter: parent.verticalCenter
                    height: Theme.spacingXs
                    radius: height / 2
                    color: Theme.hairline

                    Rectangle {
                        width: parent.width * slot.model.progressBar.fillAmount
                        height: parent.height
                        radius: parent.radius
                        color: Theme.accent
                    }
                }
                Text {
                    id: percent
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.spacingXxl + Theme.spacingS
                    horizontalAlignment: Text.AlignRight
                    text: slot.model.textProgressText.text
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.captionSize
                }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: slot.model.mask.active
        radius: slot.compact ? Theme.fieldRadius : Theme.cardRadius
        color: Theme.surface
        clip: true

        Image {
            anchors.fill: parent
            source: slot.model.imageOutput.source
            visible: slot.model.imageOutput.visible
            fillMode: Image.PreserveAspectCrop
            asynchronous: false
            smooth: true
        }
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: -Theme.spacingXs
        visible: slot.model.boundingBox.active
        radius: (slot.compact ? Theme.fieldRadius : Theme.cardRadius) + Theme.spacingXs
        color: "transparent"
        border.color: Theme.accent
        border.width: 2
    }

    // Only slots with favourite buttons have the heart.
    Loader {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.spacingXs
        z: 2
        active: slot.model.buttonFavOn !== null && slot.model.buttonFavOff !== null
        visible: slot.model.mask.active && slot.favouritesShown
        // qmllint disable unqualified
        // A Loader makes these components in this file's context, so they reach
        // its ids; the tool cannot tell without `pragma ComponentBehavior: Bound`,
        // and Qt 6.4 refuses to load a bound component.
        sourceComponent: Item {
            implicitWidth: Theme.touchMinimum
            implicitHeight: Theme.touchMinimum

            Rectangle {
                anchors.centerIn: parent
                width: Theme.touchMinimum - Theme.spacingXs
                height: width
                radius: width / 2
                color: Theme.backdrop
            }
            IconButton {
                anchors.fill: parent
                objectName: "like"
                model: slot.model.buttonFavOff
                glyph: "\ue87e"
                tint: Theme.textPrimary
            }
            IconButton {
                anchors.fill: parent
                objectName: "unlike"
                model: slot.model.buttonFavOn
                glyph: "\ue87d"
                tint: Theme.failure
            }
        }
        // qmllint enable unqualified
    }
}
