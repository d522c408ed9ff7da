import QtQuick
import Mureva

// The picture shape: square, portrait or landscape.
Column {
    id: section
    required property UIGenerateScreen controller
    spacing: Theme.spacingS

    GenerateSectionTitle {
        width: parent.width
        text: "Picture shape"
    }
    GenerateSizeButtons {
        width: parent.width
        controller: section.controller
    }
}
