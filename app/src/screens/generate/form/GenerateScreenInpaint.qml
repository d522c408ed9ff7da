import QtQuick
import Mureva

// Inpainting: the input picture with its mask and the mask editor's button,
// then the form with the denoise strength and the area redrawn. No picture
// shape: the job is the input picture's size.
GenerateScreenFrame {
    id: root
    // The shell knows the controller as the common generation screen; this
    // mode's own controls are on its subclass.
    readonly property UIGenerateScreenInpaint modeController: controller as UIGenerateScreenInpaint
    title: "Inpaint"
    showSizeButtons: false
    // qmllint disable unqualified
    // A Loader makes these components in this file's context, so they reach
    // its ids; the tool cannot tell without `pragma ComponentBehavior: Bound`,
    // and Qt 6.4 refuses to load a bound component.
    inputCard: Component {
        GenerateInputPictureCard {
            screen: root.modeController
            mask: root.modeController.imageMask
            editButton: root.modeController.buttonEditImage
        }
    }
    modeSettings: Component {
        Column {
            spacing: Theme.spacingM
            bottomPadding: Theme.spacingM

            GenerateSliderRow {
                width: parent.width
                model: root.modeController.sliderDenoise
                label: "Denoising strength"
                stepSize: 0.5
                // The slider counts tenths of the strength.
                valueText: (root.modeController.sliderDenoise.value / 10).toFixed(2)
            }
            GenerateChoicePair {
                width: parent.width
                label: "Redraw at full resolution"
                first: root.modeController.toogleFillAreaWholeImage
                second: root.modeController.toogleFillAreaMaskOnly
                firstText: "Whole picture"
                secondText: "Masked area"
            }
        }
    }
}
