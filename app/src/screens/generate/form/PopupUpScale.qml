import QtQuick
import QtQuick.Controls
import Mureva

// The upscale settings for the artwork on show: scale, denoise, steps,
// guidance and sampler; OK upscales it with them.
DialogFrame {
    id: root
    required property PopupUpScaleController controller
    popup: controller.popup

    GenerateDialogHeader {
        width: root.contentWidth
        text: "Upscale"
        onCloseClicked: root.controller.OnCancel()
    }
    GenerateChoicePair {
        width: root.contentWidth
        label: "Scale by"
        first: root.controller.toggleScaleBy2
        second: root.controller.toggleScaleBy4
        firstText: "2 ×"
        secondText: "4 ×"
    }
    GenerateSliderRow {
        width: root.contentWidth
        model: root.controller.sliderDenoise
        label: "Denoising strength"
        // The slider counts steps of 0.05.
        valueText: (root.controller.sliderDenoise.value * 0.05).toFixed(2)
    }
    GenerateSliderRow {
        width: root.contentWidth
        model: root.controller.sliderSteps
        label: "Steps"
    }
    GenerateSliderRow {
        width: root.contentWidth
        model: root.controller.sliderCfgScale
        label: "Guidance scale"
        // The slider counts halves.
        valueText: (root.controller.sliderCfgScale.value * 0.5).toFixed(1)
    }
    Column {
        width: root.contentWidth
        spacing: Theme.spacingXs

        Text {
            text: "Sampler"
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
        }
        AppDropdown {
            width: parent.width
            implicitHeight: Theme.buttonHeight
            model: root.controller.dropdownSampler.options
            currentIndex: root.controller.dropdownSampler.value
            onActivated: index => root.controller.dropdownSampler.value = index
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fieldSize
        }
    }
    // The one primary action, then the quieter ones, as in the other dialogs.
    DialogButton {
        width: root.contentWidth
        model: root.controller.buttonUpscale
    }
    DialogButton {
        width: root.contentWidth
        model: root.controller.buttonRestore
        primary: false
    }
    DialogButton {
        width: root.contentWidth
        model: root.controller.buttonCancel
        link: true
    }
}
