import QtQuick
import Mureva

// Image to image: the input picture, then the text-to-image form with the
// denoise strength among the advanced settings.
GenerateScreenFrame {
    id: root
    // The shell knows the controller as the common generation screen; this
    // mode's own controls are on its subclass.
    readonly property UIGenerateScreenImg2Img modeController: controller as UIGenerateScreenImg2Img
    title: "Image to image"
    showSizeButtons: false
    // qmllint disable unqualified
    // A Loader makes these components in this file's context, so they reach
    // its ids; the tool cannot tell without `pragma ComponentBehavior: Bound`,
    // and Qt 6.4 refuses to load a bound component.
    inputCard: Component {
        GenerateInputPictureCard {
            screen: root.modeController
        }
    }
    modeSettings: Component {
        GenerateSliderRow {
            model: root.modeController.sliderDenoise
            label: "Denoising strength"
            stepSize: 0.5
            // The slider counts tenths of the strength.
            valueText: (root.modeController.sliderDenoise.value / 10).toFixed(2)
            bottomPadding: Theme.spacingM
        }
    }
}
