import QtQuick
import Mureva

// The mask editor: a title, the picture fitted across the sketch area with
// the mask painted over it in see-through accent, and the toolbar at the
// bottom (pen size, back, undo, redo, Done) within the thumb's reach.
Item {
    id: root
    required property UIInpaintScreen controller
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

        Text {
            anchors.centerIn: parent
            text: "Paint the mask"
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.sectionTitleSize
            font.weight: Font.DemiBold
        }
    }

    Item {
        id: sketchArea
        objectName: "sketchArea"
        anchors.top: topBar.bottom
        anchors.bottom: hint.top
        width: parent.width
        clip: true
        onWidthChanged: root.controller.sketchAreaSize = Qt.size(width, height)
        onHeightChanged: root.controller.sketchAreaSize = Qt.size(width, height)
        Component.onCompleted: root.controller.sketchAreaSize = Qt.size(width, height)

        // The picture and its mask move and scale together (two fingers).
        Item {
            id: paintable
            objectName: "paintable"
            width: root.controller.image.size.width
            height: root.controller.image.size.height
            x: (sketchArea.width - width) / 2
            y: (sketchArea.height - height) / 2

            Image {
                anchors.fill: parent
                source: root.controller.image.source
                visible: root.controller.image.visible
                fillMode: Image.Stretch
                smooth: true
            }
            PaintView {
                id: paintView
                objectName: "paintView"
                anchors.fill: parent
                manager: root.controller.paintManager
                tint: Theme.accent
                opacity: 0.6
            }
        }

        PaintTouchArea {
            id: touchArea
            objectName: "paintTouchArea"
            anchors.fill: parent
            view: paintView
            controller: root.controller.paintController
            enabled: root.controller.painting
        }

        TwoFingerControl {
            id: zoom
            objectName: "zoom"
            input: touchArea
        }

        // On a desktop: the wheel (with Ctrl or without) and a touchpad's
        // pinch zoom about the pointer. A touch screen's fingers stay with
        // the touch area above.
        WheelHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            enabled: root.controller.painting
            target: null
            onWheel: (event) => zoom.zoomAt(Math.pow(2, event.angleDelta.y / 720),
                                           sketchArea.mapToItem(null, point.position))
        }
        PinchHandler {
            property real previousScale: 1
            acceptedDevices: PointerDevice.TouchPad
            enabled: root.controller.painting
            target: null
            onActiveChanged: previousScale = 1
            onActiveScaleChanged: {
                zoom.zoomAt(activeScale / previousScale, centroid.scenePosition)
                previousScale = activeScale
            }
        }

        Text {
            anchors.centerIn: parent
            width: parent.width - 2 * Theme.screenMargin
            visible: text.length > 0
            text: root.controller.statusText
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        // Back to the fitted picture after zooming.
        Item {
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: Theme.spacingS
            width: Theme.touchMinimum
            height: Theme.touchMinimum
            visible: zoom.scaleFactor !== 1

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: Theme.raised
                opacity: 0.9
            }
            Text {
                anchors.centerIn: parent
                text: "\ue56b"
                color: Theme.textPrimary
                font.family: Theme.iconFontFamily
                font.pixelSize: Theme.iconSize
            }
            MouseArea {
                anchors.fill: parent
                onClicked: zoom.RestoreToOriginal()
            }
        }
    }

    // The container is placed before the zoom takes it over: its place then
    // is the one that RestoreToOriginal goes back to.
    Connections {
        target: root.controller
        function onPaintingChanged() {
            if (root.controller.painting)
                zoom.target = paintable
        }
    }

    Text {
        id: hint
        anchors.bottom: toolbar.top
        width: parent.width
        height: Theme.spacingXxl
        text: root.controller.painting ? "Paint over what should change · two fingers or the wheel to zoom" : ""
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.captionSize
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    InpaintToolbar {
        id: toolbar
        anchors.bottom: parent.bottom
        width: parent.width
        controller: root.controller
    }

    NotificationLayer {
        launcher: root.controller.uiNotifications.launcher
    }
}
