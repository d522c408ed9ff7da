import QtQuick
import Mureva

// One setting of the information dialog: its caption over its value, with an
// optional copy button at the right.
Item {
    id: row
    property string caption
    property string value
    property bool copyable: false
    signal copyClicked()

    implicitHeight: Math.max(texts.implicitHeight, copyable ? Theme.touchMinimum : 0)

    Column {
        id: texts
        anchors.left: parent.left
        anchors.right: row.copyable ? copy.left : parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            text: row.caption
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.captionSize
        }
        Text {
            width: parent.width
            text: row.value.length > 0 ? row.value : "—"
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
        }
    }
    Item {
        id: copy
        visible: row.copyable
        anchors.right: parent.right
        anchors.rightMargin: -Theme.spacingM
        anchors.verticalCenter: parent.verticalCenter
        width: Theme.touchMinimum
        height: Theme.touchMinimum

        Text {
            anchors.centerIn: parent
            text: "\ue14d"
            color: Theme.textSecondary
            font.family: Theme.iconFontFamily
            font.pixelSize: Theme.iconSize - Theme.spacingXs
        }
        MouseArea {
            anchors.fill: parent
            onClicked: row.copyClicked()
        }
    }
}
