import QtQuick
import QtQuick.Controls
import Mureva

// Pose: the picture whose pose is copied, then the form with the pose
// model, depth, and the conditioning's weight and steps.
GenerateScreenFrame {
    id: root
    title: "Pose"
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

            Column {
                width: parent.width
                spacing: Theme.spacingXs

                Text {
                    text: "Pose model"
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.bodySize
                }
                AppDropdown {
                    width: parent.width
                    implicitHeight: Theme.buttonHeight
                    model: root.controller.dropdownPosePreprocessor.options
                    currentIndex: root.controller.dropdownPosePreprocessor.value
                    onActivated: index => root.controller.dropdownPosePreprocessor.value = index
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fieldSize
                }
            }
            Item {
                width: parent.width
                height: Theme.touchMinimum

                Text {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Keep the depth too"
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.bodySize
                }
                Switch {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    checked: root.controller.toggleDepgthPreprocessor.isOn
                    enabled: root.controller.toggleDepgthPreprocessor.interactable
                    onToggled: root.controller.toggleDepgthPreprocessor.isOn = checked
                }
            }
            GenerateSliderRow {
                width: parent.width
                model: root.controller.sliderWeight
                label: "Pose weight"
                stepSize: 0.05
                decimals: 2
            }
            GenerateSliderRow {
                width: parent.width
                model: root.controller.sliderStartStep
                label: "Starts at step"
                stepSize: 0.05
                decimals: 2
            }
            GenerateSliderRow {
                width: parent.width
                model: root.controller.sliderEndStep
                label: "Ends at step"
                stepSize: 0.05
                decimals: 2
            }
        }
    }
}
