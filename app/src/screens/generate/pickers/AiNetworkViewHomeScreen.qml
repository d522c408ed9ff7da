import QtQuick
import Mureva

// A strip of model cards under a section title; "See all" opens the picker.
Column {
    id: root
    required property AiNetworkViewHomeScreenController strip
    property string title: strip.isCheckpoint ? "Model" : "Additional networks"

    spacing: Theme.spacingS

    Item {
        width: root.width
        height: Theme.touchMinimum

        Text {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fieldSize
            font.weight: Font.DemiBold
        }

        Text {
            id: seeAll
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: root.strip.moreButton.visible
            text: "See all"
            color: Theme.accent
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
            MouseArea {
                anchors.centerIn: parent
                width: parent.width + 2 * Theme.spacingM
                height: Theme.touchMinimum
                onClicked: root.strip.moreButton.click()
            }
        }
    }

    ListView {
        id: cards
        width: root.width
        height: 150
        orientation: ListView.Horizontal
        spacing: Theme.spacingM
        clip: true
        model: root.strip.aiNetworkListHolder
        // Each card takes its controller from the model's "card" role.
        delegate: CardNetworkHomeScreen {}

        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            visible: cards.count === 0
            text: "No model chosen yet. Tap \"See all\" to pick one."
            wrapMode: Text.Wrap
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
        }
    }
}
