import QtQuick
import Mureva

// The first screen: the wordmark, the start-up bar and the version.
Item {
    id: root
    required property SplashSceneController controller
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Wordmark {
        anchors.centerIn: parent
    }

    Rectangle {
        id: track
        width: parent.width - 2 * Theme.spacingXxl
        height: Theme.spacingXs
        radius: height / 2
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.round(parent.height * 2 / 3)
        color: Theme.hairline

        Rectangle {
            width: track.width * root.controller.slider.fillAmount
            height: parent.height
            radius: parent.radius
            color: Theme.accent
        }
    }

    Text {
        text: root.controller.version.versionText.text
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacingXl
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.captionSize
    }
}
