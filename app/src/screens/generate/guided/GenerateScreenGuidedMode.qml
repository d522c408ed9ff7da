import QtQuick
import Mureva

// Guided mode: the theme chooser, or the current theme's step panel. The
// controller is the guided screen's (UIGenerateScreenGuidedMode).
GenerateScreenShell {
    id: root
    // The shell knows the controller as the common generation screen; this
    // mode's own controls are on its subclass.
    readonly property UIGenerateScreenGuidedMode modeController: controller as UIGenerateScreenGuidedMode
    title: "Guided"

    GuidedThemeChooser {
        anchors.fill: parent
        visible: root.modeController.viewChooseAction.active
        screen: root.modeController
    }

    Repeater {
        model: root.modeController.viewSteps.active ? root.modeController.steps : []
        delegate: Loader {
            id: stepLoader
            required property GuidedModeStep modelData
            anchors.fill: parent
            active: modelData.active
            visible: active
            // qmllint disable unqualified
            // A Loader makes these components in this file's context, so they reach
            // its ids; the tool cannot tell without `pragma ComponentBehavior: Bound`,
            // and Qt 6.4 refuses to load a bound component.
            sourceComponent: GuidedStepPanel {
                screen: root.modeController
                step: stepLoader.modelData
            }
            // qmllint enable unqualified
        }
    }
}
