pragma ComponentBehavior: Bound
import QtQuick
import Mureva

// The user's jobs, newest first, in a list that scrolls when it outgrows
// two thirds of the screen.
DialogFrame {
    id: root
    required property PopupJobsController controller
    popup: controller.popup

    GenerateDialogHeader {
        width: root.contentWidth
        text: "Your jobs"
        onCloseClicked: root.controller.OnClose()
    }
    Text {
        visible: list.count === 0
        width: root.contentWidth
        text: "No jobs yet — start one with Generate"
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.bodySize
        wrapMode: Text.Wrap
    }
    ListView {
        id: list
        objectName: "jobsList"
        visible: count > 0
        width: root.contentWidth
        height: Math.min(contentHeight, root.parent ? root.parent.height * 2 / 3 : contentHeight)
        clip: true
        spacing: Theme.spacingS
        model: root.controller.queue ? root.controller.queue.jobs : []
        delegate: JobRow {
            required property var modelData
            width: list.width
            job: modelData
            controller: root.controller
        }
    }
}
