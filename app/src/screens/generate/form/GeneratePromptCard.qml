import QtQuick
import QtQuick.Controls
import Mureva

// The prompt card: a multi-line field bound to the prompt input, its counter
// at the lower right and the icon commands (surprise me, history, tags).
Rectangle {
    id: card
    required property UIGenerateScreen controller
    readonly property UITextInput input: controller.inputFieldPrompt

    implicitHeight: column.implicitHeight + 2 * Theme.spacingM
    radius: Theme.cardRadius
    color: Theme.surface
    border.width: field.activeFocus ? 2 : 1
    border.color: field.activeFocus ? Theme.accent : Theme.hairline

    Column {
        id: column
        x: Theme.spacingM
        y: Theme.spacingM
        width: parent.width - 2 * Theme.spacingM
        spacing: Theme.spacingXs

        TextArea {
            id: field
            objectName: "promptField"
            width: parent.width
            // Four lines at least, growing with the text up to ten.
            height: Math.min(Math.max(implicitHeight, 4 * lineHeight + topPadding + bottomPadding),
                             10 * lineHeight + topPadding + bottomPadding)
            readonly property real lineHeight: Math.ceil(fontMetrics.height)
            text: card.input.text
            // Text beyond the limit is refused where it went in: what was just
            // typed or pasted before the caret goes again, so the rest of the
            // text and the caret stay as they were. Assigning the text instead
            // would move the caret to the start and break the binding above.
            onTextChanged: {
                const limit = card.input.characterLimit
                if (limit > 0 && length > limit) {
                    const excess = length - limit
                    remove(Math.max(0, cursorPosition - excess), cursorPosition)
                } else if (text !== card.input.text) {
                    card.input.text = text
                }
            }
            onEditingFinished: card.input.endEdit()
            enabled: card.input.interactable
            wrapMode: TextEdit.Wrap
            placeholderText: "Describe the picture you want…"
            placeholderTextColor: Theme.inactive
            color: Theme.textPrimary
            selectionColor: Theme.accent
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fieldSize
            padding: 0
            background: null

            FontMetrics {
                id: fontMetrics
                font: field.font
            }
        }

        Item {
            width: parent.width
            height: Theme.touchMinimum

            Row {
                anchors.left: parent.left
                anchors.leftMargin: -Theme.spacingM
                anchors.verticalCenter: parent.verticalCenter

                IconButton {
                    model: card.controller.buttonSupriseMe
                    glyph: "\ue043"
                    tint: Theme.accent
                }
                IconButton {
                    model: card.controller.buttonPromptHistory
                    glyph: "\ue889"
                }
                IconButton {
                    model: card.controller.buttonPopupTags
                    glyph: "\ue54e"
                }
                IconButton {
                    objectName: "Use settings from a picture"
                    model: card.controller.buttonSettingsFromPicture
                    glyph: "\ue3f4"
                }
            }

            Text {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: card.controller.textWordCount.text
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.captionSize
            }
        }
    }
}
