import QtQuick
import Mureva

// How one notification comes in and goes: pop, fade, shake, or a slide from
// one side; it fades out when it leaves.
Item {
    id: motion
    required property Item target
    required property int animationType
    required property bool leaving
    property real distance: 400

    readonly property int enterMs: Theme.dialogOpenMs + Theme.dialogOpenMs / 2

    function slideStart() {
        switch (animationType) {
        case UINotificationLauncher.SlideFromLeft: return Qt.point(-distance, 0)
        case UINotificationLauncher.SlideFromRight: return Qt.point(distance, 0)
        case UINotificationLauncher.SlideFromUp: return Qt.point(0, -distance / 2)
        case UINotificationLauncher.SlideFromDown: return Qt.point(0, distance / 2)
        default: return Qt.point(0, 0)
        }
    }

    Component.onCompleted: {
        const start = slideStart()
        target.offsetX = start.x
        target.offsetY = start.y
        target.opacity = animationType === UINotificationLauncher.Fade ? 0 : 1
        target.scale = animationType === UINotificationLauncher.Pop ? 0 : 1
        enter.start()
        if (animationType === UINotificationLauncher.Shake)
            shake.start()
    }

    onLeavingChanged: if (leaving) leave.start()

    ParallelAnimation {
        id: enter
        NumberAnimation { target: motion.target; property: "offsetX"; to: 0; duration: motion.enterMs; easing.type: Easing.OutCubic }
        NumberAnimation { target: motion.target; property: "offsetY"; to: 0; duration: motion.enterMs; easing.type: Easing.OutCubic }
        NumberAnimation { target: motion.target; property: "opacity"; to: 1; duration: motion.enterMs }
        NumberAnimation { target: motion.target; property: "scale"; to: 1; duration: motion.enterMs; easing.type: Easing.OutBack }
    }

    SequentialAnimation {
        id: shake
        loops: 2
        NumberAnimation { target: motion.target; property: "offsetX"; to: -Theme.spacingM; duration: 50 }
        NumberAnimation { target: motion.target; property: "offsetX"; to: Theme.spacingM; duration: 100 }
        NumberAnimation { target: motion.target; property: "offsetX"; to: 0; duration: 50 }
    }

    NumberAnimation {
        id: leave
        target: motion.target
        property: "opacity"
        to: 0
        duration: Theme.dialogOpenMs
    }
}
