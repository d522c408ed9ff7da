import QtQuick
import QtQuick.Controls
import Mureva

// The mask editor's commands: the pen size with a dot of the brush's size
// on the fitted picture,
// then back, undo and redo, and Done as the one primary action.
Rectangle {
    id: bar
    required property UIInpaintScreen controller
    color: Theme.surface
    implicitHeight: column.implicitHeight + 2 * Theme.spacingM

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.hairline
    }

    Column {
        id: column
        x: Theme.screenMargin
        y: Theme.spacingM
        width: parent.width - 2 * Theme.screenMargin
        spacing: Theme.spacingS

        Item {
            width: column.width
            height: Theme.touchMinimum

            Text {
                id: penLabel
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: "Pen size"
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.bodySize
            }
            Slider {
                anchors.left: penLabel.right
                anchors.leftMargin: Theme.spacingM
                anchors.right: penDot.left
                anchors.rightMargin: Theme.spacingM
                anchors.verticalCenter: parent.verticalCenter
                height: Theme.touchMinimum
                from: bar.controller.sliderPenSize.minValue
                to: bar.controller.sliderPenSize.maxValue
                value: bar.controller.sliderPenSize.value
                onMoved: bar.controller.sliderPenSize.value = value
                leftPadding: 0
                rightPadding: 0
            }
            Item {
                id: penDot
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.touchMinimum
                height: Theme.touchMinimum

                // The brush as wide as it paints on the fitted picture.
                Rectangle {
                    anchors.centerIn: parent
                    width: Math.max(Theme.spacingXs, Math.min(parent.width,
                        bar.controller.paintController.brushSize
                        * bar.controller.image.size.width))
                    height: width
                    radius: width / 2
                    color: Theme.accent
                }
            }
        }

        Item {
            width: column.width
            height: Theme.buttonHeight

            Row {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: Theme.spacingXs

                IconButton {
                    objectName: "back"
                    model: bar.controller.buttonBack
                    glyph: "\ue5c4"
                    tint: Theme.textPrimary
                }
                IconButton {
                    objectName: "undo"
                    model: bar.controller.buttonUndo
                    glyph: "\ue166"
                    tint: Theme.textPrimary
                }
                IconButton {
                    objectName: "redo"
                    model: bar.controller.buttonRedo
                    glyph: "\ue15a"
                    tint: Theme.textPrimary
                }
            }
            DialogButton {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(implicitWidth, parent.width / 3)
                model: bar.controller.buttonFinish
            }
        }
    }
}
