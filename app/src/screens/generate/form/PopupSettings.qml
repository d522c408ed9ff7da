import QtQuick
import Mureva

// The advanced generation controls on their own.
DialogFrame {
    id: root
    required property PopupSettingsController controller
    popup: controller.popup

    GenerateDialogHeader {
        width: root.contentWidth
        text: "Settings"
        onCloseClicked: root.controller.OnClose()
    }
    GenerateAdvancedSettings {
        width: root.contentWidth
        controls: root.controller
    }
}
