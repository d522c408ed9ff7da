import QtQuick
import Mureva

// Where a screen's notifications appear: placed last on the screen, over
// everything. Each comes in with the launcher's animation at its position;
// notifications shown together stack away from the edge.
Item {
    id: layer
    required property UINotificationLauncher launcher
    anchors.fill: parent
    z: 2000

    readonly property bool atTop: launcher.verticalPosition === UINotificationLauncher.Top

    Repeater {
        model: layer.launcher.shown

        Loader {
            id: slot
            required property UINotification modelData
            required property int index
            readonly property real restY: layer.atTop
                ? Theme.spacingL + index * (Theme.touchMinimum + Theme.spacingXl + Theme.spacingS)
                : layer.height - height - Theme.spacingL
                  - index * (Theme.touchMinimum + Theme.spacingXl + Theme.spacingS)
            readonly property real restX: {
                switch (layer.launcher.horizontalPosition) {
                case UINotificationLauncher.Left: return Theme.screenMargin
                case UINotificationLauncher.Right: return layer.width - width - Theme.screenMargin
                default: return (layer.width - width) / 2
                }
            }
            width: layer.width - 2 * Theme.screenMargin
            x: restX + offsetX
            y: restY + offsetY
            property real offsetX: 0
            property real offsetY: 0
            source: Qt.resolvedUrl(modelData.notificationTemplate)
            onLoaded: item.notification = modelData

            Behavior on y {
                NumberAnimation {
                    duration: Theme.dialogOpenMs
                }
            }

            NotificationMotion {
                target: slot
                animationType: slot.modelData.animationType
                leaving: slot.modelData.leaving
                distance: layer.width
            }
        }
    }
}
