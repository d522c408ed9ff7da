import QtQuick
import Mureva

// What every generation screen shares: the top bar, the mode tabs, the
// screen's own content, an optional footer pinned above the bottom
// navigation bar, and the notifications over all of it.
Item {
    id: root
    required property UIGenerateScreen controller
    property string title
    default property alias content: body.data
    property alias footer: footerSlot.data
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

        IconButton {
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacingXs
            anchors.verticalCenter: parent.verticalCenter
            objectName: "back"
            model: root.controller.buttonNavigationBack
            glyph: "\ue5c4"
            tint: Theme.textPrimary
        }
        Text {
            anchors.centerIn: parent
            text: root.title
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.sectionTitleSize
            font.weight: Font.DemiBold
        }
        Item {
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingS
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.touchMinimum
            height: Theme.touchMinimum

            Rectangle {
                anchors.centerIn: parent
                width: Theme.touchMinimum - Theme.spacingXs
                height: width
                radius: width / 2
                color: Theme.accent

                Text {
                    anchors.centerIn: parent
                    text: root.controller.buttonUserPic.text.length > 0
                          ? root.controller.buttonUserPic.text : "\ue7fd"
                    color: Theme.textPrimary
                    font.family: root.controller.buttonUserPic.text.length > 0
                                 ? Theme.fontFamily : Theme.iconFontFamily
                    font.pixelSize: Theme.fieldSize
                    font.weight: Font.DemiBold
                }
            }
            MouseArea {
                anchors.fill: parent
                objectName: "profile"
                onClicked: root.controller.buttonUserPic.click()
            }
        }
    }

    ModeTabRow {
        id: modeTabs
        anchors.top: topBar.bottom
        width: parent.width
        tabs: root.controller.tabHolder
    }

    Item {
        id: body
        anchors.top: modeTabs.bottom
        anchors.bottom: footerSlot.top
        width: parent.width
    }

    Item {
        id: footerSlot
        anchors.bottom: bottomBar.top
        width: parent.width
        height: childrenRect.height
    }

    BottomNavigationBar {
        id: bottomBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: implicitHeight
        navigation: root.controller.bottomNavigation
    }

    NotificationLayer {
        launcher: root.controller.uiNotifications.launcher
    }
}
