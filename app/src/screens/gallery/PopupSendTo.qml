pragma ComponentBehavior: Bound

import QtQuick
import Mureva

// Where the artwork goes on to: one button per mode.
DialogFrame {
    id: root
    required property PopupSendToController controller
    popup: controller.popup

    GenerateDialogHeader {
        width: root.contentWidth
        text: "Send to"
        onCloseClicked: root.controller.OnClosePopup()
    }
    Text {
        width: root.contentWidth
        text: "Use this picture and its settings in another mode."
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.bodySize
        wrapMode: Text.Wrap
    }
    Repeater {
        model: [root.controller.buttonUpScale, root.controller.buttonImg2Img,
                root.controller.buttonInpaint, root.controller.buttonPose]
        DialogButton {
            required property UIButton modelData
            width: root.contentWidth
            model: modelData
            primary: false
        }
    }
}
