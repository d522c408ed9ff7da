pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Mureva

// The viewer: the picture as large as the area allows with the heart on its
// lower right, next and previous at its sides, the small previews as a row
// under it (the shown one ringed), then the command bar. Tapping the picture
// opens it fullscreen on black; on a batch's grid a tap opens the quarter's
// picture instead.
Item {
    id: root
    required property UIEditArtworkScreen controller
    objectName: "Canvas"
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Item {
        id: topBar
        width: parent.width
        height: Theme.touchMinimum + Theme.spacingL

        IconButton {
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacingXs
            anchors.verticalCenter: parent.verticalCenter
            objectName: "back"
            model: root.controller.buttonBack
            glyph: "\ue5c4"
            tint: Theme.textPrimary
        }
        Text {
            anchors.centerIn: parent
            text: "Artwork"
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.sectionTitleSize
            font.weight: Font.DemiBold
        }
    }

    Text {
        visible: !root.controller.oneImage.active
        anchors.centerIn: parent
        width: parent.width - 2 * Theme.spacingXxl
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "No artwork to show yet — make your first picture"
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fieldSize
    }

    // The area that bounds the large picture; the controller fits the picture
    // into the size reported here.
    Item {
        id: sketchArea
        visible: root.controller.oneImage.active
        anchors.top: topBar.bottom
        anchors.bottom: below.top
        anchors.bottomMargin: Theme.spacingL
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.screenMargin
        anchors.rightMargin: Theme.screenMargin
        onWidthChanged: root.controller.sketchArea = Qt.size(width, height)
        onHeightChanged: root.controller.sketchArea = Qt.size(width, height)

        EditArtworkImagePreview {
            id: bigPicture
            objectName: "bigPicture"
            anchors.centerIn: parent
            model: root.controller.bigImagePreview
            favouritesShown: !root.controller.showingGridEntry
            Component.onCompleted: root.controller.detectButtonTapPosition.targetButton = bigPicture

            MouseArea {
                anchors.fill: parent
                z: 1
                property bool pressedOnGrid: false
                onPressed: mouse => {
                    pressedOnGrid = root.controller.showingGridEntry
                    root.controller.detectButtonTapPosition.OnPointerDown(
                        mapToItem(null, mouse.x, mouse.y))
                }
                onClicked: if (!pressedOnGrid) root.controller.OnShowFullscreenPreview()
            }
        }

        IconButton {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            objectName: "previous"
            model: root.controller.buttonPrevImage
            glyph: "\ue5cb"
            tint: Theme.textPrimary
            Rectangle {
                anchors.fill: parent
                z: -1
                radius: width / 2
                color: Theme.backdrop
            }
        }
        IconButton {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            objectName: "next"
            model: root.controller.buttonNextImage
            glyph: "\ue5cc"
            tint: Theme.textPrimary
            Rectangle {
                anchors.fill: parent
                z: -1
                radius: width / 2
                color: Theme.backdrop
            }
        }
    }

    Column {
        id: below
        visible: root.controller.oneImage.active
        anchors.bottom: commandBar.top
        anchors.bottomMargin: Theme.spacingL
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.screenMargin
        anchors.rightMargin: Theme.screenMargin
        spacing: Theme.spacingS

        Text {
            visible: root.controller.textInfo.visible
            width: parent.width
            text: root.controller.textInfo.text
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
            lineHeight: 1.2
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.spacingS

            Repeater {
                model: root.controller.smallImagePreviewList

                EditArtworkImagePreview {
                    id: thumbnail
                    required property int index
                    required property UIEditArtworkImagePreview modelData
                    anchors.verticalCenter: parent.verticalCenter
                    model: modelData
                    compact: true

                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.controller.OnExpandImageButton(thumbnail.index)
                    }
                }
            }
        }
    }

    // Why a command that is off does nothing, just over the bar.
    Rectangle {
        objectName: "commandHint"
        visible: root.controller.textCommandHint.visible && commandBar.visible
        anchors.bottom: commandBar.top
        anchors.bottomMargin: Theme.spacingS
        anchors.horizontalCenter: parent.horizontalCenter
        z: 2
        width: Math.min(parent.width - 2 * Theme.screenMargin,
                        hint.implicitWidth + 2 * Theme.spacingL)
        height: hint.implicitHeight + 2 * Theme.spacingM
        radius: Theme.chipRadius
        color: Theme.raised
        border.color: Theme.hairline

        Text {
            id: hint
            anchors.centerIn: parent
            width: parent.width - 2 * Theme.spacingL
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.controller.textCommandHint.text
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
        }
    }

    Rectangle {
        id: commandBar
        visible: root.controller.oneImage.active
        anchors.bottom: parent.bottom
        width: parent.width
        height: commands.implicitHeight + 2 * Theme.spacingS
        color: Theme.surface

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.hairline
        }
        // The commands share the bar's whole width, each growing from what
        // its own label needs, so that six fit a phone's 412 px with even
        // room between the labels and every one a wide touch target.
        RowLayout {
            id: commands
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: Theme.spacingXs
            anchors.rightMargin: Theme.spacingXs
            spacing: 0

            Repeater {
                model: [
                    {button: root.controller.buttonRegenerate, glyph: "\ue5d5"},
                    {button: root.controller.buttonUpScale, glyph: "\uf1ce"},
                    {button: root.controller.buttonSendTo, glyph: "\ue163"},
                    {button: root.controller.buttonExport, glyph: "\ue80d"},
                    {button: root.controller.buttonSave, glyph: "\ue2c4"},
                    {button: root.controller.buttonImageInfo, glyph: "\ue88e"}
                ]

                ViewerCommand {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: implicitWidth
                    model: modelData.button
                    glyph: modelData.glyph
                    // Making the picture again is what a viewer of fresh
                    // results most often wants next.
                    primary: modelData.button === root.controller.buttonRegenerate
                    onUnavailableTapped: root.controller.ExplainUnavailableCommand(model)
                }
            }
        }
    }

    Rectangle {
        id: fullscreen
        visible: root.controller.fullscreenPreview.active
        anchors.fill: parent
        z: 500
        color: "black"
        onWidthChanged: root.controller.fullscreenArea = Qt.size(width, height)
        onHeightChanged: root.controller.fullscreenArea = Qt.size(width, height)

        Image {
            anchors.centerIn: parent
            width: root.controller.fullscreenPreviewImage.size.width
            height: root.controller.fullscreenPreviewImage.size.height
            source: root.controller.fullscreenPreviewImage.source
            fillMode: Image.PreserveAspectFit
            smooth: true
        }
        MouseArea {
            anchors.fill: parent
            onClicked: root.controller.OnCloseFullscreenPreview()
        }
        Text {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: Theme.spacingM
            text: "\ue5cd"
            color: Theme.textPrimary
            font.family: Theme.iconFontFamily
            font.pixelSize: Theme.iconSize
        }
    }

    NotificationLayer {
        launcher: root.controller.uiNotifications.launcher
    }
}
