import QtQuick
import QtQuick.Controls
import Mureva

// A labelled slider bound to a slider model, its value at the right.
Column {
    id: row
    required property UISlider model
    property string label
    property real stepSize: 1
    property int decimals: 0
    // The value as shown, when the slider counts in other units.
    property string valueText: model.value.toFixed(decimals)
    spacing: 0

    Item {
        width: row.width
        height: Theme.spacingXl

        Text {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
        }
        Text {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: row.valueText
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.bodySize
        }
    }

    Slider {
        width: row.width
        height: Theme.touchMinimum
        from: row.model.minValue
        to: row.model.maxValue
        stepSize: row.stepSize
        value: row.model.value
        enabled: row.model.interactable
        onMoved: row.model.value = value
        leftPadding: 0
        rightPadding: 0
    }
}
