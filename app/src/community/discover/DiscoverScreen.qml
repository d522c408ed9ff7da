import QtQuick
import Mureva

// The feed in My Art's layout, with the administrators' button at the right
// of the top bar.
MyArtScreen {
    id: feed
    // The feed's controller is a UIDiscoverScreen.
    readonly property UIButton adminButton: (controller as UIDiscoverScreen).adminButton

    Text {
        objectName: "DiscoverAdminButton"
        anchors.right: parent.right
        anchors.rightMargin: Theme.screenMargin
        y: 0
        height: Theme.touchMinimum + Theme.spacingL
        visible: feed.adminButton.visible
        verticalAlignment: Text.AlignVCenter
        text: feed.adminButton.text
        color: Theme.accent
        font.family: Theme.fontFamily
        font.pixelSize: Theme.bodySize
        font.weight: Font.DemiBold

        MouseArea {
            anchors.fill: parent
            anchors.margins: -Theme.spacingS
            onClicked: feed.adminButton.click()
        }
    }
}
