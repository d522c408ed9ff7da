pragma ComponentBehavior: Bound

import QtQuick
import Mureva

// The generation settings of one artwork, with copying the prompt and tags
// and making a new picture from them.
DialogFrame {
    id: root
    required property PopupImageInfoController controller
    popup: controller.popup

    GenerateDialogHeader {
        width: root.contentWidth
        text: "Artwork settings"
        onCloseClicked: root.controller.OnClosePopup()
    }
    InfoRow {
        width: root.contentWidth
        caption: "Made by"
        value: root.controller.authorText.text
    }
    InfoRow {
        width: root.contentWidth
        caption: "Prompt"
        value: root.controller.promptText.text
        copyable: true
        onCopyClicked: root.controller.OnCopyPrompt()
    }
    InfoRow {
        width: root.contentWidth
        caption: "Tags"
        value: root.controller.tagText.text
        copyable: root.controller.tagText.text.length > 0
        onCopyClicked: root.controller.OnCopyTags()
    }
    InfoRow {
        width: root.contentWidth
        caption: "Model"
        value: root.controller.modelText.text
    }
    InfoRow {
        width: root.contentWidth
        caption: "Add-on networks"
        value: root.controller.networkText.text
    }
    Grid {
        width: root.contentWidth
        columns: 3
        rowSpacing: Theme.spacingM
        columnSpacing: Theme.spacingM

        Repeater {
            model: [
                { caption: "Mode", label: root.controller.reqTypeText },
                { caption: "Size", label: root.controller.sizeText },
                { caption: "Seed", label: root.controller.seedText },
                { caption: "Steps", label: root.controller.stepsText },
                { caption: "Guidance", label: root.controller.cfgText },
                { caption: "Sampler", label: root.controller.samplerText }
            ]
            InfoRow {
                required property var modelData
                width: (root.contentWidth - 2 * Theme.spacingM) / 3
                caption: modelData.caption
                value: modelData.label.text
            }
        }
    }
    DialogButton {
        width: root.contentWidth
        model: root.controller.buttonUseSeed
        primary: false
    }
    DialogButton {
        width: root.contentWidth
        model: root.controller.buttonGenerate
    }
}
