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

        // Only the More card: what it is for, beside it.
        Text {
            anchors.verticalCenter: parent.verticalCenter
            x: 112 + Theme.spacingL
            width: parent.width - x
            visible: cards.count === 1
            text: root.strip.isCheckpoint ? "No model chosen yet. Tap More to pick one."
                                          : "None added yet. Tap More to add one."
            wrapMode: Text.Wrap
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
        }
    }
}
