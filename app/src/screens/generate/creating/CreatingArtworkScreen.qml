pragma ComponentBehavior: Bound

import QtQuick
import Mureva

// While a job runs: an info card with the prompt and size, then the one or
// four picture placeholders with the job's status and "Keep working" under
// them; a failed job shows a centred card with the server's message, "Back"
// and "Sign in again".
Item {
    id: root
    required property UICreatingArtworkScreen controller
    objectName: "Canvas"
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Item {
        id: topBar
        width: parent.width
        height: Theme.touchMinimum + Theme.spacingL

        Text {
            anchors.centerIn: parent
            text: root.controller.serverErrorView.active ? "Something went wrong"
                                                         : "Creating your artwork"
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.sectionTitleSize
            font.weight: Font.DemiBold
        }
    }

    Rectangle {
        id: infoCard
        visible: !root.controller.serverErrorView.active
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.screenMargin
        anchors.topMargin: 0
        height: info.implicitHeight + 2 * Theme.spacingM
        radius: Theme.cardRadius
        color: Theme.surface
        border.color: Theme.hairline

        Text {
            id: info
            x: Theme.spacingL
            y: Theme.spacingM
            width: parent.width - 2 * Theme.spacingL
            text: root.controller.textInfo.text
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
            lineHeight: 1.2
            wrapMode: Text.Wrap
            maximumLineCount: 5
            elide: Text.ElideRight
        }
    }

    // The back end stopped answering the job's polls; they go on.
    Text {
        id: unreachable
        visible: text.length > 0 && !root.controller.serverErrorView.active
        anchors.top: infoCard.bottom
        anchors.topMargin: Theme.spacingM
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.screenMargin
        anchors.rightMargin: Theme.screenMargin
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.controller.textServerUnreachable.text
        color: Theme.failure
        font.family: Theme.fontFamily
        font.pixelSize: Theme.bodySize
    }

    Item {
        id: slots
        anchors.top: unreachable.visible ? unreachable.bottom : infoCard.bottom
        anchors.topMargin: Theme.spacingXl
        anchors.bottom: keepWorking.visible ? keepWorking.top : parent.bottom
        anchors.bottomMargin: Theme.spacingXl
        width: parent.width

        EditArtworkImagePreview {
            visible: root.controller.oneImage.active
            anchors.centerIn: parent
            model: root.controller.smallImagePreviewList[0]
        }

        Grid {
            visible: root.controller.fourImage.active
            anchors.centerIn: parent
            columns: 2
            spacing: Theme.spacingM

            Repeater {
                model: 4
                EditArtworkImagePreview {
                    required property int index
                    model: root.controller.smallImagePreviewList[index + 1]
                }
            }
        }
    }

    // The job goes on unshown; the jobs sheet of the bottom bar follows it.
    DialogButton {
        id: keepWorking
        visible: root.controller.buttonKeepWorking.visible
                 && !root.controller.serverErrorView.active
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacingXl
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.screenMargin
        anchors.rightMargin: Theme.screenMargin
        model: root.controller.buttonKeepWorking
        primary: false
    }

    Rectangle {
        visible: root.controller.serverErrorView.active
        anchors.centerIn: parent
        width: parent.width - 2 * Theme.spacingXl
        height: errorColumn.implicitHeight + 2 * Theme.spacingXl
        radius: Theme.cardRadius
        color: Theme.raised
        border.color: Theme.hairline

        Column {
            id: errorColumn
            x: Theme.spacingXl
            y: Theme.spacingXl
            width: parent.width - 2 * Theme.spacingXl
            spacing: Theme.spacingL

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "\ue001"
                color: Theme.failure
                font.family: Theme.iconFontFamily
                font.pixelSize: Theme.wordmarkSize + Theme.spacingL
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Your picture could not be made"
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fieldSize
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.controller.textServerErrorText.text
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.bodySize
                wrapMode: Text.Wrap
                maximumLineCount: 8
                elide: Text.ElideRight
            }
            DialogButton {
                width: parent.width
                model: root.controller.buttonBack
            }
            DialogButton {
                width: parent.width
                model: root.controller.buttonRetryLogin
                primary: false
            }
        }
    }
}
