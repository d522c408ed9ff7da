import QtQuick
import Mureva

// Shown while start-up finishes, until the next screen replaces it.
Item {
    id: root
    required property MainSceneController controller
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Column {
        anchors.centerIn: parent
        spacing: Theme.spacingM

        Wordmark {
            anchors.horizontalCenter: parent.horizontalCenter
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.controller.statusText
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
        }
    }
}
