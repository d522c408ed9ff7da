import QtQuick
import Mureva

// The frame of every dialog: a centred card that grows from zero scale when
// it is shown and shrinks while its popup closes, over the dimmed backdrop
// while the popup is opened. Dialogs put their content into it.
Rectangle {
    id: frame
    required property UIPopup popup
    default property alias content: column.data
    readonly property int contentWidth: column.width

    width: parent ? parent.width - 2 * Theme.spacingXl : 0
    height: column.implicitHeight + 2 * Theme.spacingXl
    anchors.centerIn: parent
    z: 1000
    radius: Theme.cardRadius
    color: Theme.raised
    border.color: Theme.grey

    // A sibling under the card, so that it covers the screen unscaled.
    Rectangle {
        parent: frame.parent
        anchors.fill: parent
        z: frame.z - 1
        color: Theme.backdrop
        visible: frame.popup.opened && frame.visible
        // Taps on the dimmed screen go nowhere.
        MouseArea {
            anchors.fill: parent
        }
    }

    // A soft shadow sets the card off from what lies under it when the
    // screen is not dimmed.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -Theme.spacingS
        anchors.topMargin: -Theme.spacingXs
        z: -1
        radius: Theme.cardRadius + Theme.spacingS
        color: Theme.backdrop
    }

    // Keeps taps on the card from reaching the screen below.
    MouseArea {
        anchors.fill: parent
    }

    Column {
        id: column
        x: Theme.spacingXl
        y: Theme.spacingXl
        width: parent.width - 2 * Theme.spacingXl
        spacing: Theme.spacingM
    }

    onVisibleChanged: if (visible) grow.restart()

    NumberAnimation {
        id: grow
        target: frame
        property: "scale"
        from: 0
        to: 1
        duration: Theme.dialogOpenMs
        easing.type: Easing.OutCubic
    }

    states: State {
        name: "closing"
        when: frame.popup.closing
        PropertyChanges {
            target: frame
            scale: 0
            opacity: 0
        }
    }
    transitions: Transition {
        to: "closing"
        NumberAnimation {
            properties: "scale,opacity"
            duration: Theme.dialogOpenMs
            easing.type: Easing.InCubic
        }
    }
}
