import QtQuick
import QtQuick.Controls
import Mureva

// A command of a popup that has no button model of its own: the accent fill
// when primary, else an outline.
Button {
    id: button
    property bool primary: false
    implicitHeight: Theme.buttonHeight
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fieldSize
    font.capitalization: Font.MixedCase
    topInset: 0
    bottomInset: 0

    contentItem: Text {
        text: button.text
        color: Theme.textPrimary
        font: button.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: Theme.buttonRadius
        color: button.primary ? (button.down ? Qt.darker(Theme.accent, 1.2) : Theme.accent)
                              : (button.down ? Theme.hairline : "transparent")
        border.width: button.primary ? 0 : 1
        border.color: Theme.grey
    }
}
