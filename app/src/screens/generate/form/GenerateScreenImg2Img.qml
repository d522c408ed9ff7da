import QtQuick
import Mureva

// Image to image: the input picture, then the text-to-image form with the
// denoise strength among the advanced settings.
GenerateScreenFrame {
    id: root
    title: "Image to image"
    showSizeButtons: false
    inputCard: Component {
        GenerateInputPictureCard {
            screen: root.controller
        }
    }
    modeSettings: Component {
        GenerateSliderRow {
            model: root.controller.sliderDenoise
            label: "Denoising strength"
            stepSize: 0.5
            // The slider counts tenths of the strength.
            valueText: (root.controller.sliderDenoise.value / 10).toFixed(2)
            bottomPadding: Theme.spacingM
        }
    }
}
