import QtQuick
import QtQuick.Controls
import Mureva

// A button bound to a controller's button model: the accent fill for the one
// primary action, an outline for the others, a text link when `link` is set.
Button {
    id: button
    required property UIButton model
    property bool primary: true
    property bool link: false
    property color tint: Theme.accent
    property color outline: Theme.grey

    text: model.text
    visible: model.visible
    enabled: model.interactable
    implicitHeight: link ? Theme.touchMinimum : Theme.buttonHeight
    // The whole height is the button: the style's insets would shrink it.
    topInset: 0
    bottomInset: 0
    implicitWidth: Math.max(Theme.touchMinimum, contentItem.implicitWidth + 2 * Theme.spacingXl)
    onClicked: model.click()

    contentItem: Text {
        text: button.text
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fieldSize
        font.weight: button.link ? Font.Medium : Font.DemiBold
        color: button.link ? Theme.accent : Theme.textPrimary
        font.underline: button.link
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        visible: !button.link
        radius: Theme.buttonRadius
        color: button.primary ? (button.down ? Qt.darker(button.tint, 1.2) : button.tint)
                              : (button.down ? Theme.hairline : "transparent")
        border.width: button.primary ? 0 : 1
        border.color: button.primary ? button.tint : button.outline
        opacity: button.enabled ? 1 : 0.5
    }
}
