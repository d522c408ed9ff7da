pragma ComponentBehavior: Bound

import QtQuick
import Mureva

// The picture shape as three toggles (square, portrait, landscape), the
// chosen one filled with a check mark.
Row {
    id: row
    required property UIGenerateScreen controller
    spacing: Theme.spacingS

    Repeater {
        model: row.controller.sizeButtonList

        delegate: Rectangle {
            id: shape
            required property UIGenerateScreenSizeButton modelData
            required property int index
            width: (row.width - 2 * row.spacing) / 3
            height: Theme.buttonHeight + Theme.spacingXl
            radius: Theme.cardRadius
            color: modelData.isSelected ? Theme.accent : Theme.surface
            border.width: modelData.isSelected ? 0 : 1
            border.color: Theme.hairline

            Column {
                anchors.centerIn: parent
                spacing: Theme.spacingXs

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: ["\ue3c6", "\ue3c5", "\ue3c3"][shape.index]
                    color: Theme.textPrimary
                    font.family: Theme.iconFontFamily
                    font.pixelSize: Theme.iconSize
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: shape.modelData.label
                    color: shape.modelData.isSelected ? Theme.textPrimary : Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.captionSize
                }
            }

            Text {
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: Theme.spacingXs
                visible: shape.modelData.SelectedIcon.active
                text: "\ue86c"
                color: Theme.textPrimary
                font.family: Theme.iconFontFamily
                font.pixelSize: Theme.bodySize + 2
            }

            MouseArea {
                anchors.fill: parent
                onClicked: shape.modelData.button.click()
            }
        }
    }
}
