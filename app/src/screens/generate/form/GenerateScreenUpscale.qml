import QtQuick
import Mureva

// Upscale: the picture to enlarge, then the form with the scale and the
// denoise strength.
GenerateScreenFrame {
    id: root
    // The shell knows the controller as the common generation screen; this
    // mode's own controls are on its subclass.
    readonly property UIGenerateScreenUpscale modeController: controller as UIGenerateScreenUpscale
    title: "Upscale"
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
        Column {
            spacing: Theme.spacingM
            bottomPadding: Theme.spacingM

            GenerateChoicePair {
                width: parent.width
                label: "Scale by"
                first: root.modeController.toogleScaleBy2
                second: root.modeController.toogleScaleBy4
                firstText: "2 ×"
                secondText: "4 ×"
            }
            GenerateSliderRow {
                width: parent.width
                model: root.modeController.sliderDenoise
                label: "Denoising strength"
                // The slider counts hundredths; shown as the other screens show it.
                valueText: (root.modeController.sliderDenoise.value / 100).toFixed(2)
            }
        }
    }
}
