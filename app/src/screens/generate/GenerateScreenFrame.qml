import QtQuick
import Mureva

// A generation screen: the top bar, the mode tabs, then one scrolling
// column (the mode's input card, prompt, tags, picture shape, the model
// strips, advanced settings with the mode's own settings), the Generate
// button pinned above the bottom navigation bar.
Item {
    id: root
    required property UIGenerateScreen controller
    property string title
    property bool showSizeButtons: true
    // Made at the top of the column, and at the end of the advanced settings.
    property Component inputCard: null
    property Component modeSettings: null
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

    Flickable {
        id: form
        objectName: "generateForm"
        anchors.top: modeTabs.bottom
        anchors.bottom: generateBar.top
        width: parent.width
        contentHeight: column.implicitHeight + 2 * Theme.spacingL
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: Theme.screenMargin
            y: Theme.spacingS
            width: form.width - 2 * Theme.screenMargin
            spacing: Theme.spacingL

            Loader {
                width: column.width
                active: root.inputCard !== null
                visible: active
                sourceComponent: root.inputCard
            }

            GeneratePromptCard {
                width: column.width
                controller: root.controller
            }

            Column {
                width: column.width
                spacing: 0

                GenerateSectionTitle {
                    width: parent.width
                    text: "Tags"
                    command: root.controller.buttonTextPopupTags
                    commandText: "Choose"
                }
                Item {
                    id: tagHolder
                    width: parent.width
                    height: root.controller.tagHolderHeight
                    onWidthChanged: root.controller.tagHolderWidth = width
                    Component.onCompleted: root.controller.tagHolderWidth = width

                    Repeater {
                        model: root.controller.tagChips
                        delegate: TagChip {
                            required property UITag modelData
                            tag: modelData
                        }
                    }
                }
            }

            Column {
                width: column.width
                spacing: Theme.spacingS
                visible: root.showSizeButtons

                GenerateSectionTitle {
                    width: parent.width
                    text: "Picture shape"
                }
                GenerateSizeButtons {
                    width: parent.width
                    controller: root.controller
                }
            }

            // The checkpoint and add-on network strips go here.
            Item {
                id: networkStripsSlot
                objectName: "networkStripsSlot"
                width: column.width
                height: childrenRect.height

                Column {
                    width: parent.width
                    spacing: Theme.spacingXl

                    AiNetworkViewHomeScreen {
                        width: parent.width
                        strip: root.controller.checkpointStrip
                    }
                    AiNetworkViewHomeScreen {
                        width: parent.width
                        strip: root.controller.networkStrip
                    }
                }
            }

            Rectangle {
                width: column.width
                height: advanced.implicitHeight + 2 * Theme.spacingXs
                radius: Theme.cardRadius
                color: Theme.surface
                border.color: Theme.hairline

                Column {
                    id: advanced
                    x: Theme.spacingL
                    y: Theme.spacingXs
                    width: parent.width - 2 * Theme.spacingL
                    spacing: Theme.spacingS

                    GenerateExpander {
                        width: parent.width
                        open: root.controller.buttonAdvancedSettingClose
                        closed: root.controller.buttonAdvancedSettingOpen
                    }
                    GenerateAdvancedSettings {
                        width: parent.width
                        visible: root.controller.advancedSettingView.active
                        controls: root.controller
                        bottomPadding: root.modeSettings ? 0 : Theme.spacingM
                    }
                    Loader {
                        width: parent.width
                        active: root.modeSettings !== null
                        visible: active && root.controller.advancedSettingView.active
                        sourceComponent: root.modeSettings
                    }
                }
            }
        }
    }

    Rectangle {
        id: generateBar
        anchors.bottom: bottomBar.top
        width: parent.width
        height: Theme.buttonHeight + 2 * Theme.spacingM
        color: Theme.background

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.hairline
        }
        DialogButton {
            x: Theme.screenMargin
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 2 * Theme.screenMargin
            model: root.controller.buttonGenerate
        }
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
