import QtQuick
import Mureva

// One step of a guided theme: the counter, one clear title and a line of
// help, only the parts of the form the step needs, and Back and Next (or
// Generate) at the bottom.
Item {
    id: panel
    required property UIGenerateScreenGuidedMode screen
    required property GuidedModeStep step

    Flickable {
        id: form
        anchors.top: parent.top
        anchors.bottom: blocked.visible ? blocked.top : actions.top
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

            Column {
                width: parent.width
                spacing: Theme.spacingXs

                Text {
                    text: panel.step.textStep.text
                    color: Theme.accent
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.captionSize
                    font.weight: Font.DemiBold
                    font.capitalization: Font.AllUppercase
                    font.letterSpacing: 1
                }
                Text {
                    width: parent.width
                    text: panel.step.textTitle.text
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.sectionTitleSize
                    font.weight: Font.DemiBold
                    wrapMode: Text.WordWrap
                }
                Text {
                    width: parent.width
                    text: panel.step.textHint.text
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.bodySize
                    wrapMode: Text.WordWrap
                }
            }

            // qmllint disable unqualified
            // A Loader makes these components in this file's context, so they reach
            // its ids; the tool cannot tell without `pragma ComponentBehavior: Bound`,
            // and Qt 6.4 refuses to load a bound component.
            Repeater {
                model: panel.step.sections
                delegate: Loader {
                    required property string modelData
                    width: column.width
                    sourceComponent: {
                        switch (modelData) {
                        case "picture": return pictureSection
                        case "inpaintPicture": return inpaintPictureSection
                        case "style": return styleSection
                        case "prompt": return promptSection
                        case "tags": return tagsSection
                        case "shape": return shapeSection
                        case "settings": return settingsSection
                        }
                        return null
                    }
                }
            }
        }
    }

    Text {
        id: blocked
        anchors.bottom: actions.top
        x: Theme.screenMargin
        width: parent.width - 2 * Theme.screenMargin
        bottomPadding: Theme.spacingS
        topPadding: Theme.spacingS
        visible: panel.step.textNextBlocked.visible
        text: panel.step.textNextBlocked.text
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.bodySize
    }

    GenerateFooterBar {
        id: actions
        anchors.bottom: parent.bottom

        DialogButton {
            width: (actions.contentWidth - actions.spacing) / 3
            model: panel.step.buttonBack
            primary: false
        }
        DialogButton {
            objectName: "guidedNext"
            width: (actions.contentWidth - actions.spacing) * 2 / 3
            model: panel.step.buttonNext
        }
    }

    Component {
        id: pictureSection
        GenerateInputPictureCard {
            screen: panel.screen
        }
    }
    Component {
        id: inpaintPictureSection
        GenerateInputPictureCard {
            screen: panel.screen
            holder: panel.screen.imageInputHolderInpaint
            view: panel.screen.imageInputViewInpaint
            picture: panel.screen.imageInputInpaint
            sizeText: panel.screen.textSizeInpaint
            addButton: panel.screen.buttonAddImageInpaint
            clearButton: panel.screen.buttonClearImageInpaint
            mask: panel.screen.imageMaskInpaint
            editButton: panel.screen.buttonEditImageInpaint
        }
    }
    Component {
        id: styleSection
        GenerateStripsSection {
            controller: panel.screen
            networkTitle: "Styles to add"
        }
    }
    Component {
        id: promptSection
        GeneratePromptCard {
            controller: panel.screen
        }
    }
    Component {
        id: tagsSection
        GenerateTagsSection {
            controller: panel.screen
        }
    }
    Component {
        id: shapeSection
        GenerateShapeSection {
            controller: panel.screen
        }
    }
    Component {
        id: settingsSection
        Rectangle {
            height: settings.implicitHeight + 2 * Theme.spacingL
            radius: Theme.cardRadius
            color: Theme.surface
            border.color: Theme.hairline

            Column {
                id: settings
                x: Theme.spacingL
                y: Theme.spacingL
                width: parent.width - 2 * Theme.spacingL
                spacing: Theme.spacingL

                GenerateSliderRow {
                    width: parent.width
                    visible: panel.screen.usesDenoise
                    model: panel.screen.sliderDenoise
                    label: "How much to change"
                    stepSize: 0.5
                    // The slider counts tenths of the strength.
                    valueText: (panel.screen.sliderDenoise.value / 10).toFixed(2)
                }
                GenerateAdvancedSettings {
                    width: parent.width
                    controls: panel.screen
                    showPictureCount: !panel.screen.fixedPictureCount
                    showClipSkip: !panel.screen.fixedClipSkip
                }
            }
        }
    }
}
