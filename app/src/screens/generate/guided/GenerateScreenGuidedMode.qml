import QtQuick
import Mureva

// Guided mode: the theme chooser, or the current theme's step panel. The
// controller is the guided screen's (UIGenerateScreenGuidedMode).
GenerateScreenShell {
    id: root
    title: "Guided"

    GuidedThemeChooser {
        anchors.fill: parent
        visible: root.controller.viewChooseAction.active
        screen: root.controller
    }

    Repeater {
        model: root.controller.viewSteps.active ? root.controller.steps : []
        delegate: Loader {
            id: stepLoader
            required property GuidedModeStep modelData
            anchors.fill: parent
            active: modelData.active
            visible: active
            sourceComponent: GuidedStepPanel {
                screen: root.controller
                step: stepLoader.modelData
            }
        }
    }
}
