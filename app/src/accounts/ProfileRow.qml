import QtQuick
import Mureva

// One line of the profile: a small caption above its value; a long value
// (an e-mail address, a user ID) is set smaller to stay on its line.
Column {
    id: row
    property string caption
    property string value
    spacing: Theme.spacingXs

    Text {
        text: row.caption
        color: Theme.inactive
        font.family: Theme.fontFamily
        font.pixelSize: Theme.captionSize
    }
    Text {
        width: row.width
        text: row.value.length > 0 ? row.value : "—"
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Theme.captionSize
        elide: Text.ElideMiddle
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fieldSize
    }
}
