import QtQuick
import Mureva

// The app's name as its mark.
Text {
    text: "Mureva"
    color: Theme.textPrimary
    font.family: Theme.fontFamily
    font.pixelSize: Theme.wordmarkSize
    font.weight: Font.Bold
}
