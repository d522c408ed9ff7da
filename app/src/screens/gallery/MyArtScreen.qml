pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Mureva

// The gallery: title, the All / Liked segmented control, the masonry grid
// the controller lays out (cards at their local positions, the show-more
// button under the longest column), the empty state, the bottom bar.
Item {
    id: root
    required property UIMyArtScreen controller
    // Room a derived screen keeps above the bottom bar for its own tools.
    property real gridBottomInset: 0
    readonly property real bottomBarHeight: bottomBar.height
    objectName: "Canvas"
    anchors.fill: parent
    // While the viewer is on top the gallery neither takes input nor draws.
    enabled: controller.inputEnabled
    visible: controller.inputEnabled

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
            text: root.controller.title
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.sectionTitleSize
            font.weight: Font.DemiBold
        }
    }

    Rectangle {
        id: tabs
        anchors.top: topBar.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 2 * Theme.screenMargin
        height: Theme.touchMinimum + Theme.spacingXs * 2
        radius: height / 2
        color: Theme.surface

        Row {
            anchors.fill: parent
            anchors.margins: Theme.spacingXs

            Repeater {
                model: root.controller.activeTabs.length
                delegate: Item {
                    id: segment
                    required property int index
                    readonly property bool current: root.controller.activeTabs[index].visible
                    width: (tabs.width - Theme.spacingXs * 2) / 2
                    height: Theme.touchMinimum

                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: Theme.accent
                        visible: segment.current
                    }
                    Text {
                        anchors.centerIn: parent
                        text: root.controller.activeTabs[segment.index].text
                        color: segment.current ? Theme.textPrimary : Theme.inactive
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.bodySize
                        font.weight: Font.DemiBold
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: !segment.current
                        onClicked: root.controller.inactiveTabs[segment.index].click()
                    }
                }
            }
        }
    }

    Flickable {
        id: grid
        objectName: "myArtGrid"
        anchors.top: tabs.bottom
        anchors.topMargin: Theme.spacingXs
        anchors.bottom: bottomBar.top
        anchors.bottomMargin: root.gridBottomInset
        width: parent.width
        clip: true
        contentWidth: width
        contentHeight: root.controller.holderSize.height
        boundsBehavior: Flickable.DragAndOvershootBounds
        flickableDirection: Flickable.VerticalFlick

        readonly property real range: contentHeight - height

        function reportArea() {
            root.controller.holderArea = Qt.size(width, height);
        }
        Component.onCompleted: reportArea()
        onWidthChanged: reportArea()
        onHeightChanged: {
            reportArea();
            root.controller.setViewport(contentY, height);
        }
        onContentYChanged: {
            root.controller.setViewport(contentY, height);
            if (!moving)
                return;
            // 1 at the top, 0 at the bottom, below 0 while pulled past it.
            const position = range > 0 ? 1 - contentY / range
                                       : (contentY > Theme.spacingXxl ? -1 : 1);
            root.controller.OnScrollValueChanged(position);
        }

        Connections {
            target: root.controller.mainContentScrollView
            function onNormalizedPositionChanged() {
                if (grid.moving)
                    return;
                grid.contentY = Math.max(0, grid.range)
                        * (1 - root.controller.mainContentScrollView.verticalNormalizedPosition);
            }
        }

        Repeater {
            model: root.controller.cards
            delegate: CardDiscoverView {
                required property CardDiscover modelData
                card: modelData
                x: modelData.position.x
                y: -modelData.position.y
                // The scene graph draws every item it holds, on screen or
                // not: cards a screen away from the visible part leave it.
                visible: y + height >= grid.contentY - grid.height
                         && y <= grid.contentY + 2 * grid.height
            }
        }

        GeneratePillButton {
            // An empty grid says what to do instead.
            visible: root.controller.showMoreButton !== null && !root.controller.emptyState.active
            text: root.controller.showMoreButton ? root.controller.showMoreButton.text : ""
            width: implicitWidth + Theme.spacingXxl
            height: Theme.touchMinimum
            x: root.controller.showMorePosition.x - width / 2
            y: -root.controller.showMorePosition.y
            onClicked: root.controller.showMoreButton.click()
        }
    }

    Column {
        anchors.centerIn: grid
        width: parent.width - 2 * Theme.spacingXxl
        visible: root.controller.emptyState.active
        spacing: Theme.spacingM

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "\ue413"
            color: Theme.accent
            font.family: Theme.iconFontFamily
            font.pixelSize: Theme.wordmarkSize * 2
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.controller.textEmptyTitle.text
            wrapMode: Text.Wrap
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.sectionTitleSize
            font.weight: Font.DemiBold
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.controller.textEmptyMessage.text
            wrapMode: Text.Wrap
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
        }
        Item {
            width: parent.width
            height: Theme.spacingS
        }
        GeneratePillButton {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.controller.buttonFirstPicture.visible
            primary: true
            width: implicitWidth + Theme.spacingXxl * 2
            text: root.controller.buttonFirstPicture.text
            onClicked: root.controller.buttonFirstPicture.click()
        }
    }

    BottomNavigationBar {
        id: bottomBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: implicitHeight
        navigation: root.controller.navigation
    }

    NotificationLayer {
        launcher: root.controller.uiNotifications.launcher
    }
}
