pragma ComponentBehavior: Bound

import QtQuick
import Mureva

// The generation modes as a row of chips that scrolls sideways; the current
// mode is the filled chip.
Flickable {
    id: row
    required property TabHolder tabs
    implicitHeight: Theme.touchMinimum + Theme.spacingS
    contentWidth: chips.width + 2 * Theme.screenMargin
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    // Scrolls so that the current mode's chip is in view, centred when it can
    // be; again whenever the chips are laid out anew.
    function revealCurrent() {
        for (let i = 0; i < chips.children.length; ++i) {
            const chip = chips.children[i]
            if (chip.selected) {
                const centred = chips.x + chip.x - (width - chip.width) / 2
                contentX = Math.max(0, Math.min(centred, chips.width + 2 * Theme.screenMargin - width))
            }
        }
    }
    onWidthChanged: revealCurrent()

    Row {
        id: chips
        x: Theme.screenMargin
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingS
        onWidthChanged: row.revealCurrent()

        Repeater {
            model: Math.max(row.tabs.enableTab.length, row.tabs.disableTab.length)

            // A tap area of full touch height around each chip.
            delegate: Item {
                id: chip
                required property int index
                readonly property var selectedTab: index < row.tabs.enableTab.length ? row.tabs.enableTab[index] : null
                readonly property var tappableTab: index < row.tabs.disableTab.length ? row.tabs.disableTab[index] : null
                readonly property bool selected: selectedTab !== null && selectedTab.visible
                readonly property var shownTab: selected ? selectedTab : tappableTab

                visible: selected || (tappableTab !== null && tappableTab.visible)
                // Every tab shows as current until the screen has picked its
                // own and hidden the rest, so the row scrolls again each time
                // one of them changes.
                onSelectedChanged: row.revealCurrent()
                width: Math.max(label.implicitWidth + 2 * Theme.spacingL, Theme.touchMinimum)
                height: Theme.touchMinimum

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 2 * Theme.chipRadius
                    radius: Theme.chipRadius
                    color: chip.selected ? Theme.accent : Theme.surface
                    border.width: chip.selected ? 0 : 1
                    border.color: Theme.grey
                }

                Text {
                    id: label
                    anchors.centerIn: parent
                    text: chip.shownTab ? chip.shownTab.text : ""
                    color: chip.selected ? Theme.textPrimary : Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.bodySize
                }

                TapHandler {
                    enabled: !chip.selected && chip.tappableTab !== null && chip.tappableTab.interactable
                    onTapped: chip.tappableTab.click()
                }
            }
        }
    }
}
