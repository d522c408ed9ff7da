import QtQuick
import Mureva

// Text to image: the generation screen with nothing of a mode's own.
GenerateScreenFrame {
    title: "Text to image"
}
