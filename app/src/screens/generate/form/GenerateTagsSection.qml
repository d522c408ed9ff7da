import QtQuick
import Mureva

// The tag chips under their title, laid out by the controller, with the
// command that opens the tag picker.
Column {
    id: section
    required property UIGenerateScreen controller
    spacing: 0

    GenerateSectionTitle {
        width: parent.width
        text: "Tags"
        command: section.controller.buttonTextPopupTags
        commandText: "Choose"
    }
    Item {
        width: parent.width
        height: section.controller.tagHolderHeight
        onWidthChanged: section.controller.tagHolderWidth = width
        Component.onCompleted: section.controller.tagHolderWidth = width

        Repeater {
            model: section.controller.tagChips
            delegate: TagChip {
                required property UITag modelData
                tag: modelData
            }
        }
    }
}
