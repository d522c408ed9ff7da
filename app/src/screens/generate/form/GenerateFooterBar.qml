import QtQuick
import Mureva

// The bar pinned under a generation screen's content, above the bottom
// navigation: a hairline on top and its buttons centred in it.
Rectangle {
    id: bar
    default property alias content: row.data
    // The buttons' row: its width and the gap between them, for buttons that
    // share it out.
    readonly property alias contentWidth: row.width
    readonly property alias spacing: row.spacing
    width: parent ? parent.width : 0
    height: Theme.buttonHeight + 2 * Theme.spacingM
    color: Theme.background

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.hairline
    }
    Row {
        id: row
        x: Theme.screenMargin
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 2 * Theme.screenMargin
        spacing: Theme.spacingM
    }
}
