pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Mureva

// The picker: title and Done, the filter and sort dropdowns side by side,
// then the grid of cards, two across, each keeping the controller's cell
// proportions. Pulling past the end of the grid asks for the next page.
DialogFrame {
    id: root
    required property PopupAiNetworkController controller
    popup: controller.popup

    Item {
        width: root.contentWidth
        height: root.parent ? root.parent.height * 0.9 - 2 * Theme.spacingXl : 600

        Item {
            id: titleRow
            width: parent.width
            height: Theme.touchMinimum

            Text {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: root.controller.textTitle.text
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.sectionTitleSize
                font.weight: Font.DemiBold
            }

            DialogButton {
                anchors.right: parent.right
                anchors.rightMargin: -Theme.spacingM
                anchors.verticalCenter: parent.verticalCenter
                model: root.controller.buttonClose
                link: true
            }
        }

        Row {
            id: choices
            anchors.top: titleRow.bottom
            anchors.topMargin: Theme.spacingS
            width: parent.width
            spacing: Theme.spacingM

            AppDropdown {
                width: (choices.width - choices.spacing) / 2
                model: root.controller.dropdownFilterBy.options
                currentIndex: root.controller.dropdownFilterBy.value
                onActivated: index => root.controller.OnFilterByChanged(index)
            }
            AppDropdown {
                width: (choices.width - choices.spacing) / 2
                model: root.controller.dropdownSortBy.options
                currentIndex: root.controller.dropdownSortBy.value
                onActivated: index => root.controller.OnSortByChanged(index)
            }
        }

        GridView {
            id: grid
            readonly property real columnWidth: width / 2
            anchors.top: choices.bottom
            anchors.topMargin: Theme.spacingM
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            cellWidth: columnWidth
            cellHeight: columnWidth * root.controller.cellSize.height / root.controller.cellSize.width
            model: root.controller.content
            delegate: Item {
                id: cell
                required property CardNetworkPopupController card
                width: grid.cellWidth
                height: grid.cellHeight
                CardNetworkPopup {
                    anchors.fill: parent
                    anchors.margins: Theme.spacingXs
                    card: cell.card
                }
            }

            // 1 at the top, 0 at the end, below 0 while pulled past the end.
            onContentYChanged: {
                const range = Math.max(1, contentHeight - height)
                root.controller.OnScrollValueChanged(Qt.point(0, 1 - (contentY - originY) / range))
            }

            Text {
                anchors.centerIn: parent
                width: parent.width - 2 * Theme.spacingL
                visible: grid.count === 0
                // "All" shows the whole catalog: empty, it has not arrived yet.
                text: root.controller.dropdownFilterBy.value === 0
                      ? "No models yet: they arrive once the server can be reached."
                      : "Nothing matches this filter. Choose \"All\" to see every model."
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.bodySize
            }
        }
    }
}
