pragma ComponentBehavior: Bound

import QtQuick
import Mureva

// Where a screen's notifications appear: placed last on the screen, over
// everything, at the launcher's position. Notifications shown together stack
// in launch order; each comes in with the launcher's animation. At the top
// they come under the screens' top bar, so its back arrow stays in reach.
Item {
    id: stack
    required property UINotificationLauncher launcher
    property real topInset: Theme.touchMinimum + Theme.spacingL + Theme.spacingS
    anchors.fill: parent
    z: 2000

    Column {
        id: column
        width: Math.min(stack.width - 2 * Theme.screenMargin, Theme.windowWidth)
        spacing: Theme.spacingS
        y: stack.launcher.verticalPosition === UINotificationLauncher.Top
           ? stack.topInset : stack.height - height - Theme.spacingL
        x: {
            switch (stack.launcher.horizontalPosition) {
            case UINotificationLauncher.Left: return Theme.screenMargin
            case UINotificationLauncher.Right: return stack.width - width - Theme.screenMargin
            default: return (stack.width - width) / 2
            }
        }

        Repeater {
            model: stack.launcher.shown

            Item {
                id: slot
                required property UINotification modelData
                width: column.width
                height: bar.height

                Loader {
                    id: bar
                    objectName: "notification"
                    property real offsetX: 0
                    property real offsetY: 0
                    width: parent.width
                    x: offsetX
                    y: offsetY
                    source: Qt.resolvedUrl(slot.modelData.notificationTemplate)
                    onLoaded: item.notification = slot.modelData
                }

                NotificationMotion {
                    target: bar
                    animationType: slot.modelData.animationType
                    leaving: slot.modelData.leaving
                    distance: stack.width
                }
            }
        }
    }
}
