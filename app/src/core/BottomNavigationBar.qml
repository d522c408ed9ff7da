pragma ComponentBehavior: Bound

import QtQuick
import Mureva

// The bar at the bottom of the screens that carry it: Discover, Create, My Art
// and Jobs, whose badge counts the jobs not yet finished.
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
                { button: bar.navigation.myArtButton, icon: "\ue413" },
                { button: bar.navigation.jobsButton, icon: "\ue8ef", badge: true }
            ]

            delegate: Item {
                id: entry
                required property var modelData
                width: bar.width / 4
                height: bar.height
                visible: entry.modelData.button.visible

                Column {
                    anchors.centerIn: parent
                    spacing: Theme.spacingXs

                    Text {
                        id: icon
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: entry.modelData.icon
                        color: entry.modelData.button.color
                        font.family: Theme.iconFontFamily
                        font.pixelSize: Theme.iconSize

                        Rectangle {
                            readonly property int count: entry.modelData.badge === true
                                                         && bar.navigation.jobs
                                                         ? bar.navigation.jobs.unfinishedCount : 0
                            objectName: "jobsBadge"
                            visible: count > 0
                            x: parent.width - width / 2
                            y: -Theme.spacingXs
                            width: Math.max(height, badgeText.implicitWidth + Theme.spacingS)
                            height: badgeText.implicitHeight + Theme.spacingXs
                            radius: height / 2
                            color: Theme.accent

                            Text {
                                id: badgeText
                                anchors.centerIn: parent
                                text: parent.count
                                color: Theme.textPrimary
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.captionSize
                                font.weight: Font.DemiBold
                            }
                        }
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
