import QtQuick
import QtQuick.Controls
import Mureva

// The app's dropdown: the field on the surface colour like the other fields,
// its list on the raised surface of the popups rather than the style's black.
ComboBox {
    id: box
    implicitHeight: Theme.buttonHeight
    topInset: 0
    bottomInset: 0
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fieldSize

    background: Rectangle {
        radius: Theme.fieldRadius
        color: Theme.surface
        border.width: box.activeFocus ? 2 : 1
        border.color: box.activeFocus ? Theme.accent : Theme.hairline
    }
    popup.background: Rectangle {
        radius: Theme.fieldRadius
        color: Theme.raised
        border.color: Theme.hairline
    }
}
