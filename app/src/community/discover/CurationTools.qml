import QtQuick
import Mureva

// The curator's tools: the page to jump to and its size, the import folder
// and its import (its progress while it runs, its report after), and the
// deletion of the selected cards.
Rectangle {
    id: root
    // A UIDiscoverScreenAdminOnly.
    required property var curator
    readonly property FolderImport folderImport: curator.folderImport
    signal chooseFolder()

    height: tools.implicitHeight + 2 * Theme.spacingM
    color: Theme.surface

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.hairline
    }

    component Caption: Text {
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.bodySize
    }

    component NumberField: AccountField {
        width: 72
        height: Theme.touchMinimum
        topPadding: 0
        bottomPadding: 0
        leftPadding: Theme.spacingM
        rightPadding: Theme.spacingM
        horizontalAlignment: TextInput.AlignHCenter
        inputMethodHints: Qt.ImhDigitsOnly
        validator: IntValidator { bottom: 0 }
    }

    Column {
        id: tools
        x: Theme.screenMargin
        y: Theme.spacingM
        width: parent.width - 2 * Theme.screenMargin
        spacing: Theme.spacingS

        Row {
            spacing: Theme.spacingS
            height: Theme.touchMinimum
            Caption { text: "Page" }
            NumberField {
                objectName: "CurationPage"
                model: root.curator.inputCurrentPage
            }
            Caption { text: "Size" }
            NumberField {
                objectName: "CurationPageSize"
                model: root.curator.inputPageSize
            }
            GeneratePillButton {
                width: implicitWidth + Theme.spacingXl
                height: Theme.touchMinimum
                text: root.curator.buttonChangeCurrentPage.text
                onClicked: root.curator.buttonChangeCurrentPage.click()
            }
        }

        Item {
            width: parent.width
            height: Theme.touchMinimum

            Rectangle {
                id: folder
                objectName: "CurationFolder"
                anchors.left: parent.left
                anchors.right: importButton.left
                anchors.rightMargin: Theme.spacingS
                height: parent.height
                radius: Theme.fieldRadius
                color: Theme.background
                border.width: 1
                border.color: Theme.hairline

                Text {
                    id: folderIcon
                    anchors.left: parent.left
                    anchors.leftMargin: Theme.spacingM
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\ue2c7"
                    color: Theme.textSecondary
                    font.family: Theme.iconFontFamily
                    font.pixelSize: Theme.iconSize
                }
                Text {
                    anchors.left: folderIcon.right
                    anchors.leftMargin: Theme.spacingS
                    anchors.right: parent.right
                    anchors.rightMargin: Theme.spacingM
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.curator.importFolder
                    elide: Text.ElideMiddle
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.bodySize
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !root.folderImport.running
                    onClicked: root.chooseFolder()
                }
            }
            GeneratePillButton {
                id: importButton
                anchors.right: parent.right
                width: implicitWidth + Theme.spacingXl
                height: parent.height
                primary: true
                enabled: !root.folderImport.running
                text: root.curator.buttonUpload.text
                onClicked: root.curator.buttonUpload.click()
            }
        }

        Item {
            id: status
            width: parent.width
            height: status.visible ? Math.max(Theme.touchMinimum, statusText.implicitHeight) : 0
            visible: root.folderImport.running || root.folderImport.reportText.length > 0

            Text {
                id: statusText
                anchors.left: parent.left
                anchors.right: statusButton.left
                anchors.rightMargin: Theme.spacingS
                anchors.verticalCenter: parent.verticalCenter
                text: root.folderImport.running ? root.folderImport.progressText
                                                : root.folderImport.reportText
                wrapMode: Text.Wrap
                maximumLineCount: 6
                elide: Text.ElideRight
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.captionSize
            }
            GeneratePillButton {
                id: statusButton
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: implicitWidth + Theme.spacingXl
                height: Theme.touchMinimum
                text: root.folderImport.running ? root.curator.buttonStopImport.text : "Dismiss"
                onClicked: root.folderImport.running ? root.curator.buttonStopImport.click()
                                                     : root.folderImport.dismissReport()
            }
        }

        GeneratePillButton {
            width: implicitWidth + Theme.spacingXl
            height: Theme.touchMinimum
            text: root.curator.buttonMultiDelete.text
            onClicked: root.curator.buttonMultiDelete.click()
        }
    }
}
