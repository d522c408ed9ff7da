import QtQuick
import Mureva

// One remembered prompt; tapping it puts it back into the prompt field.
Rectangle {
    id: entry
    required property PromptHistoryList model
    height: model.height
    radius: Theme.cardRadius
    color: tap.pressed ? Theme.hairline : Theme.surface

    Text {
        anchors.verticalCenter: parent.verticalCenter
        x: Theme.spacingL
        width: parent.width - 2 * Theme.spacingL
        text: entry.model.textLabel.text.length > 0 ? entry.model.textLabel.text : "(empty prompt)"
        wrapMode: Text.Wrap
        color: entry.model.textLabel.text.length > 0 ? Theme.textPrimary : Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.bodySize
    }
    MouseArea {
        id: tap
        anchors.fill: parent
        onClicked: entry.model.OnClick()
    }
}
