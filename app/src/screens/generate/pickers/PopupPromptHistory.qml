pragma ComponentBehavior: Bound

import QtQuick
import Mureva

// The remembered prompts, newest first, and the command that forgets them.
DialogFrame {
    id: root
    required property PopupPromptHistoryController controller
    popup: controller.popup

    GenerateDialogHeader {
        width: root.contentWidth
        text: "Prompt history"
        onCloseClicked: root.controller.OnClosePopup()
    }

    Flickable {
        id: list
        width: root.contentWidth
        height: Math.min(entries.implicitHeight,
                         root.parent ? root.parent.height * 0.9 - 3 * Theme.buttonHeight : 0)
        contentHeight: entries.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        onWidthChanged: root.controller.contentWidth = width - 2 * Theme.spacingL

        Column {
            id: entries
            width: list.width
            spacing: Theme.spacingS

            Repeater {
                model: root.controller.entries
                delegate: PromptHistoryEntry {
                    required property PromptHistoryList modelData
                    width: entries.width
                    model: modelData
                }
            }
        }
    }

    Text {
        visible: root.controller.entries.length === 0
        width: root.contentWidth
        wrapMode: Text.Wrap
        text: "No prompts yet. The prompts of your next pictures appear here."
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.bodySize
    }

    DialogButton {
        width: root.contentWidth
        model: root.controller.buttonClearHistory
        primary: false
    }
}
