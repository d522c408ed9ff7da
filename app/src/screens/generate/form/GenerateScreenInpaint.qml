import QtQuick
import Mureva

// Inpainting: the input picture with its mask and the mask editor's button,
// then the form with the denoise strength and the area redrawn. No picture
// shape: the job is the input picture's size.
GenerateScreenFrame {
    id: root
    title: "Inpaint"
    showSizeButtons: false
    inputCard: Component {
        GenerateInputPictureCard {
            screen: root.controller
            mask: root.controller.imageMask
            editButton: root.controller.buttonEditImage
        }
    }
    modeSettings: Component {
        Column {
            spacing: Theme.spacingM
            bottomPadding: Theme.spacingM

            GenerateSliderRow {
                width: parent.width
                model: root.controller.sliderDenoise
                label: "Denoising strength"
                stepSize: 0.5
                // The slider counts tenths of the strength.
                valueText: (root.controller.sliderDenoise.value / 10).toFixed(2)
            }
            GenerateChoicePair {
                width: parent.width
                label: "Redraw at full resolution"
                first: root.controller.toogleFillAreaWholeImage
                second: root.controller.toogleFillAreaMaskOnly
                firstText: "Whole picture"
                secondText: "Masked area"
            }
        }
    }
}
