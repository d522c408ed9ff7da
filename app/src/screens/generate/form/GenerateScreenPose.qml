import QtQuick
import QtQuick.Controls
import Mureva

// Pose: the picture whose pose is copied, then the form with the pose
// model, depth, and the conditioning's weight and steps.
GenerateScreenFrame {
    id: root
    // The shell knows the controller as the common generation screen; this
    // mode's own controls are on its subclass.
    readonly property UIGenerateScreenPose modeController: controller as UIGenerateScreenPose
    title: "Pose"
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
                    model: root.modeController.dropdownPosePreprocessor.options
                    currentIndex: root.modeController.dropdownPosePreprocessor.value
                    onActivated: index => root.modeController.dropdownPosePreprocessor.value = index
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
                    checked: root.modeController.toggleDepgthPreprocessor.isOn
                    enabled: root.modeController.toggleDepgthPreprocessor.interactable
                    onToggled: root.modeController.toggleDepgthPreprocessor.isOn = checked
                }
            }
            GenerateSliderRow {
                width: parent.width
                model: root.modeController.sliderWeight
                label: "Pose weight"
                stepSize: 0.05
                decimals: 2
            }
            GenerateSliderRow {
                width: parent.width
                model: root.modeController.sliderStartStep
                label: "Starts at step"
                stepSize: 0.05
                decimals: 2
            }
            GenerateSliderRow {
                width: parent.width
                model: root.modeController.sliderEndStep
                label: "Ends at step"
                stepSize: 0.05
                decimals: 2
            }
        }
    }
}
