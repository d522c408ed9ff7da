import QtQuick
import Mureva

// A small text command of a job's row (Open, Retry, Cancel), a full touch
// target high.
Item {
    id: command
    property alias text: label.text
    property color tint: Theme.accent
    signal tapped()
    implicitWidth: Math.max(Theme.touchMinimum, label.implicitWidth + 2 * Theme.spacingM)
    implicitHeight: Theme.touchMinimum

    Text {
        id: label
        anchors.centerIn: parent
        color: command.tint
        font.family: Theme.fontFamily
        font.pixelSize: Theme.bodySize
        font.weight: Font.DemiBold
    }
    TapHandler {
        onTapped: command.tapped()
    }
}
