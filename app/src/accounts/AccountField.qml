import QtQuick
import QtQuick.Controls
import Mureva

// A form field bound to a controller's text input; what is typed goes to the
// model as it is, and a limit set on the model cuts the field.
TextField {
    id: field
    required property UITextInput model
    property bool secret: false

    text: model.text
    onTextEdited: model.text = text
    onEditingFinished: model.endEdit()
    enabled: model.interactable
    maximumLength: model.characterLimit > 0 ? model.characterLimit : 32767
    echoMode: secret ? TextInput.Password : TextInput.Normal
    // The bullet of the text's own size (the style's default dot is larger
    // than the letters around it).
    passwordCharacter: "\u2022"
    inputMethodHints: secret ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText : Qt.ImhNone

    implicitHeight: Theme.buttonHeight
    leftPadding: Theme.spacingL
    rightPadding: Theme.spacingL
    // Even, so that the placeholder and the text sit on the same centre line.
    topPadding: Theme.spacingL
    bottomPadding: Theme.spacingL
    verticalAlignment: TextInput.AlignVCenter
    color: Theme.textPrimary
    placeholderTextColor: Theme.inactive
    selectionColor: Theme.accent
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fieldSize

    background: Rectangle {
        radius: Theme.fieldRadius
        color: Theme.surface
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Theme.accent : Theme.hairline
    }
}
