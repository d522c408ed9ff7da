import QtQuick
import Mureva

// Shown while start-up finishes, until the next screen replaces it. The
// wordmark stays where the splash had it.
Item {
    id: root
    required property MainSceneController controller
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Wordmark {
        id: wordmark
        anchors.centerIn: parent
    }

    Text {
        anchors.top: wordmark.bottom
        anchors.topMargin: Theme.spacingM
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.controller.statusText
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.bodySize
    }
}
