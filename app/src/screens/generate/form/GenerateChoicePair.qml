pragma ComponentBehavior: Bound

import QtQuick
import Mureva

// A choice of two as a segmented control over a pair of toggles: tapping a
// side turns its toggle on (the pair turns the other off).
Column {
    id: pair
    required property UIToggle first
    required property UIToggle second
    property string label
    property string firstText
    property string secondText
    spacing: Theme.spacingXs

    Text {
        text: pair.label
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.bodySize
    }

    Rectangle {
        width: pair.width
        // Each side is a full touch target inside the frame's margins.
        height: Theme.touchMinimum + 2 * Theme.spacingXs
        radius: Theme.fieldRadius
        color: Theme.background
        border.color: Theme.hairline

        Row {
            anchors.fill: parent
            anchors.margins: Theme.spacingXs

            Repeater {
                model: [
                    { toggle: pair.first, text: pair.firstText },
                    { toggle: pair.second, text: pair.secondText }
                ]

                delegate: Rectangle {
                    id: side
                    required property var modelData
                    // "Pictures: 1": a name to find the choice by.
                    objectName: pair.label + ": " + modelData.text
                    width: parent.width / 2
                    height: parent.height
                    radius: Theme.fieldRadius - 2
                    color: modelData.toggle.isOn ? Theme.accent : "transparent"

                    Text {
                        anchors.centerIn: parent
                        text: side.modelData.text
                        color: side.modelData.toggle.isOn ? Theme.textPrimary : Theme.textSecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.bodySize
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: side.modelData.toggle.interactable
                        onClicked: side.modelData.toggle.isOn = true
                    }
                }
            }
        }
    }
}
