import QtQuick
import Mureva

// One job of the sheet: its thumbnail once finished, the start of its prompt,
// what it is, its status (with the progress bar while it runs on the
// self-hosted route) and the commands its status allows.
Rectangle {
    id: row
    required property GenerationJob job
    required property PopupJobsController controller
    implicitHeight: Math.max(thumbnail.height, texts.implicitHeight) + 2 * Theme.spacingM
    radius: Theme.cardRadius
    color: Theme.surface
    border.color: Theme.hairline

    Rectangle {
        id: thumbnail
        x: Theme.spacingM
        y: Theme.spacingM
        width: 56
        height: 56
        radius: Theme.fieldRadius
        color: Theme.background
        clip: true

        Image {
            anchors.fill: parent
            visible: row.job.thumbnailUrl.length > 0
            source: row.job.thumbnailUrl
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        Text {
            anchors.centerIn: parent
            visible: row.job.thumbnailUrl.length === 0
            text: row.job.failed ? "\ue001" : "\ue3ae"
            color: row.job.failed ? Theme.failure : Theme.textSecondary
            font.family: Theme.iconFontFamily
            font.pixelSize: Theme.iconSize
        }
    }

    Column {
        id: texts
        anchors.left: thumbnail.right
        anchors.leftMargin: Theme.spacingM
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingM
        y: Theme.spacingM
        spacing: Theme.spacingXs

        Text {
            width: parent.width
            text: row.job.promptStart.length > 0 ? row.job.promptStart : "(no prompt)"
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            text: row.controller.describe(row.job)
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.captionSize
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            text: row.job.statusText + (row.job.showsProgress ? "  " + row.job.progress + " %" : "")
            textFormat: Text.PlainText
            color: row.job.failed ? Theme.failure : Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.captionSize
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        Rectangle {
            visible: row.job.showsProgress
            width: parent.width
            height: Theme.spacingXs
            radius: height / 2
            color: Theme.hairline

            Rectangle {
                width: parent.width * row.job.progress / 100
                height: parent.height
                radius: parent.radius
                color: Theme.accent
            }
        }
        Row {
            spacing: Theme.spacingS
            visible: row.job.canOpen || row.job.canRetry || row.job.canCancel

            JobRowButton {
                objectName: "openJob_" + row.job.promptStart
                visible: row.job.canOpen
                text: "Open"
                onTapped: row.controller.OnOpen(row.job)
            }
            JobRowButton {
                objectName: "retryJob_" + row.job.promptStart
                visible: row.job.canRetry
                text: "Retry"
                onTapped: row.controller.OnRetry(row.job)
            }
            JobRowButton {
                objectName: "cancelJob_" + row.job.promptStart
                visible: row.job.canCancel
                text: "Cancel"
                tint: Theme.failure
                onTapped: row.controller.OnCancel(row.job)
            }
        }
    }
}
