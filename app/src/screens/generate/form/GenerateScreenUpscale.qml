import QtQuick
import Mureva

// Upscale: the picture to enlarge, then the form with the scale and the
// denoise strength.
GenerateScreenFrame {
    id: root
    title: "Upscale"
    showSizeButtons: false
    inputCard: Component {
        GenerateInputPictureCard {
            screen: root.controller
        }
    }
    modeSettings: Component {
        Column {
            spacing: Theme.spacingM
            bottomPadding: Theme.spacingM

            GenerateChoicePair {
                width: parent.width
                label: "Scale by"
                first: root.controller.toogleScaleBy2
                second: root.controller.toogleScaleBy4
                firstText: "2 ×"
                secondText: "4 ×"
            }
            GenerateSliderRow {
                width: parent.width
                model: root.controller.sliderDenoise
                label: "Denoising strength"
                // The slider counts hundredths; shown as the other screens show it.
                valueText: (root.controller.sliderDenoise.value / 100).toFixed(2)
            }
        }
    }
}
