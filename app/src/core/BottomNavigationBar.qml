pragma ComponentBehavior: Bound

import QtQuick
import Mureva

// The bar at the bottom of the screens that carry it: Discover, Create, My Art.
Rectangle {
    id: bar
    required property BottomNagivation navigation
    implicitHeight: Theme.touchMinimum + Theme.spacingL
    color: Theme.surface

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.hairline
    }

    Row {
        anchors.fill: parent

        Repeater {
            model: [
                { button: bar.navigation.discoverButton, icon: "\ue87a" },
                { button: bar.navigation.generateButton, icon: "\ue3ae" },
                { button: bar.navigation.myArtButton, icon: "\ue413" }
            ]

            delegate: Item {
                id: entry
                required property var modelData
                width: bar.width / 3
                height: bar.height
                visible: entry.modelData.button.visible

                Column {
                    anchors.centerIn: parent
                    spacing: Theme.spacingXs

                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: entry.modelData.icon
                        color: entry.modelData.button.color
                        font.family: Theme.iconFontFamily
                        font.pixelSize: Theme.iconSize
                    }

                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: entry.modelData.button.text
                        color: entry.modelData.button.color
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.captionSize
                    }
                }

                TapHandler {
                    enabled: entry.modelData.button.interactable
                    onTapped: entry.modelData.button.click()
                }
            }
        }
    }
}
