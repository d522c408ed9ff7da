import QtQuick
import Mureva

// The checkpoint strip above the add-on network strip.
Column {
    id: section
    required property UIGenerateScreen controller
    property string checkpointTitle: "Model"
    property string networkTitle: "Additional networks"
    objectName: "networkStripsSlot"
    spacing: Theme.spacingXl

    AiNetworkViewHomeScreen {
        width: parent.width
        strip: section.controller.checkpointStrip
        title: section.checkpointTitle
    }
    AiNetworkViewHomeScreen {
        width: parent.width
        strip: section.controller.networkStrip
        title: section.networkTitle
    }
}
