import QtQuick
import QtQuick.Controls
import Mureva

// The tag picker: title, the tabs as a sideways row, search and sort side by
// side, then the chips as a flow that scrolls, and the clear and done
// commands.
DialogFrame {
    id: root
    required property PopupTagsController controller
    popup: controller.popup

    GenerateDialogHeader {
        width: root.contentWidth
        text: root.controller.textTitle.text
        onCloseClicked: root.controller.OnClose()
    }

    Flickable {
        width: root.contentWidth
        height: Theme.touchMinimum
        contentWidth: tabRow.width
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: tabRow
            spacing: Theme.spacingS
            Repeater {
                model: root.controller.tabs
                delegate: TagTypeTab {
                    required property PopupTagsContentTypeTab modelData
                    model: modelData
                }
            }
        }
    }

    Row {
        width: root.contentWidth
        spacing: Theme.spacingS

        TextField {
            width: (parent.width - parent.spacing) * 0.55
            implicitHeight: Theme.buttonHeight
            placeholderText: "Search"
            placeholderTextColor: Theme.inactive
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fieldSize
            leftPadding: Theme.spacingM
            topPadding: 0
            bottomPadding: 0
            verticalAlignment: TextInput.AlignVCenter
            onTextEdited: root.controller.OnSerachTextChanged(text)
            background: Rectangle {
                radius: Theme.fieldRadius
                color: Theme.surface
                border.color: Theme.hairline
            }
        }
        AppDropdown {
            width: (parent.width - parent.spacing) * 0.45
            implicitHeight: Theme.buttonHeight
            model: root.controller.dropdownSortBy.options
            currentIndex: root.controller.dropdownSortBy.value
            topInset: 0
            bottomInset: 0
            onActivated: index => root.controller.OnSortByChanged(index)
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
        }
    }

    Flickable {
        id: chipArea
        width: root.contentWidth
        // The popup takes about nine tenths of the window.
        height: root.parent ? root.parent.height * 0.9 - 4 * Theme.touchMinimum
                              - Theme.buttonHeight * 2 - 7 * Theme.spacingM : 0
        contentHeight: Math.max(chips.height, height)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Item {
            id: chips
            width: chipArea.width
            height: root.controller.contentHeight
            onWidthChanged: root.controller.contentWidth = width

            Repeater {
                model: root.controller.chips
                delegate: TagChip {
                    required property UITag modelData
                    tag: modelData
                }
            }
        }

        Text {
            visible: root.controller.chips.length === 0
            width: chipArea.width
            topPadding: Theme.spacingXl
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "No tags here. Choose a tab above, or change the search."
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
        }
    }

    Row {
        width: root.contentWidth
        spacing: Theme.spacingM

        GeneratePillButton {
            width: (parent.width - parent.spacing) / 2
            text: "Clear"
            onClicked: root.controller.OnClearTags()
        }
        GeneratePillButton {
            width: (parent.width - parent.spacing) / 2
            text: "Done"
            primary: true
            onClicked: root.controller.OnClose()
        }
    }
}
