import QtQuick
import QtQuick.Controls
import Mureva

// The sampler settings: steps and guidance, sampler, one or four pictures,
// CLIP skip, restore faces, the negative prompt and the seed. `controls` is any controller carrying them
// (the generation screen, the settings popup).
Column {
    id: settings
    required property var controls
    // Hidden where the mode fixes the choice itself.
    property bool showPictureCount: true
    property bool showClipSkip: true
    spacing: Theme.spacingL

    GenerateSliderRow {
        width: settings.width
        model: settings.controls.sliderSteps
        label: "Steps"
    }
    GenerateSliderRow {
        width: settings.width
        model: settings.controls.sliderCfgScale
        label: "Guidance scale"
        stepSize: 0.5
        decimals: 1
    }

    Column {
        width: settings.width
        spacing: Theme.spacingXs

        Text {
            text: "Sampler"
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
        }
        AppDropdown {
            width: settings.width
            implicitHeight: Theme.buttonHeight
            model: settings.controls.dropdownSampler.options
            currentIndex: settings.controls.dropdownSampler.value
            topInset: 0
            bottomInset: 0
            onActivated: index => settings.controls.dropdownSampler.value = index
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fieldSize
        }
    }

    GenerateChoicePair {
        width: settings.width
        label: "Pictures"
        visible: settings.showPictureCount
        first: settings.controls.toggleBatchSize1
        second: settings.controls.toggleBatchSize4
        firstText: "1"
        secondText: "4"
    }
    GenerateChoicePair {
        width: settings.width
        label: "CLIP skip"
        visible: settings.showClipSkip
        first: settings.controls.toggleClipSkip1
        second: settings.controls.toggleClipSkip2
        firstText: "1"
        secondText: "2"
    }
    GenerateChoicePair {
        width: settings.width
        label: "Restore faces"
        first: settings.controls.toggleRestoreFaceOn
        second: settings.controls.toggleRestoreFaceOff
        firstText: "On"
        secondText: "Off"
    }

    Column {
        width: settings.width
        spacing: Theme.spacingXs

        Text {
            text: "Negative prompt"
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
        }
        AccountField {
            objectName: "Negative prompt"
            width: settings.width
            model: settings.controls.promptExtras.inputNegativePrompt
            placeholderText: "What the picture should not show"
        }
    }
    GenerateChoicePair {
        width: settings.width
        label: "Seed"
        first: settings.controls.promptExtras.toggleSeedRandom
        second: settings.controls.promptExtras.toggleSeedFixed
        firstText: "Random"
        secondText: "Fixed"
    }
    AccountField {
        objectName: "Seed number"
        width: settings.width
        visible: settings.controls.promptExtras.toggleSeedFixed.isOn
        model: settings.controls.promptExtras.inputSeed
        placeholderText: "Seed number"
        validator: IntValidator { bottom: 0 }
        inputMethodHints: Qt.ImhDigitsOnly
    }
}
