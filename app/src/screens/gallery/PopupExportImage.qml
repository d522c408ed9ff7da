import QtQuick
import Mureva

// Share the artwork or save it to the photo album.
DialogFrame {
    id: root
    required property PopupExportImageController controller
    popup: controller.popup

    GenerateDialogHeader {
        width: root.contentWidth
        text: "Export"
        onCloseClicked: root.controller.OnClosePopup()
    }
    ExportChoice {
        width: root.contentWidth
        glyph: "\ue80d"
        title: "Share"
        detail: "Send the picture with a few words"
        onChosen: root.controller.OnShareImage()
    }
    ExportChoice {
        width: root.contentWidth
        glyph: "\ue413"
        title: "Save to photos"
        detail: "Keep a copy in the \"Mureva\" album"
        onChosen: root.controller.OnDownloadImage()
    }
}
