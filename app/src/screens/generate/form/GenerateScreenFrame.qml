import QtQuick
import Mureva

// A generation screen: one scrolling column (the mode's input card, prompt,
// tags, picture shape, the model strips, advanced settings with the mode's
// own settings) and the Generate button pinned under it.
GenerateScreenShell {
    id: root
    property bool showSizeButtons: true
    // Made at the top of the column, and at the end of the advanced settings.
    property Component inputCard: null
    property Component modeSettings: null

    Flickable {
        id: form
        objectName: "generateForm"
        anchors.fill: parent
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
            GenerateTagsSection {
                width: column.width
                controller: root.controller
            }
            GenerateShapeSection {
                width: column.width
                controller: root.controller
                visible: root.showSizeButtons
            }
            GenerateStripsSection {
                width: column.width
                controller: root.controller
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

    footer: GenerateFooterBar {
        DialogButton {
            width: parent.width
            model: root.controller.buttonGenerate
        }
    }
}
