import QtQuick
import Mureva

// One tab of the tag picker: filled while it is the active filter, a dot
// while tags of its type are selected.
Item {
    id: tab
    required property PopupTagsContentTypeTab model
    width: Math.max(Theme.touchMinimum, label.implicitWidth + 2 * Theme.spacingL)
    height: Theme.touchMinimum

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 2 * Theme.chipRadius
        radius: Theme.chipRadius
        color: tab.model.backgrounSelected.active ? Theme.accent : "transparent"
        border.width: tab.model.backgrounSelected.active ? 0 : 1
        border.color: Theme.grey
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: tab.model.tabname.text
        color: tab.model.backgrounSelected.active ? Theme.textPrimary : Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.bodySize
    }
    Rectangle {
        visible: tab.model.iconHaveSelected.active
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: Theme.spacingXs
        width: Theme.spacingS
        height: width
        radius: width / 2
        color: Theme.success
    }
    MouseArea {
        anchors.fill: parent
        onClicked: tab.model.OnClick()
    }
}
