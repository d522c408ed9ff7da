pragma ComponentBehavior: Bound

import QtQuick
import Mureva

// Guided mode's start: what would you like to make, as six theme cards in
// two columns.
Flickable {
    id: chooser
    required property UIGenerateScreenGuidedMode screen
    contentHeight: column.implicitHeight + Theme.spacingXl
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column
        x: Theme.screenMargin
        y: Theme.spacingS
        width: chooser.width - 2 * Theme.screenMargin
        spacing: Theme.spacingL

        Column {
            width: parent.width
            spacing: Theme.spacingXs

            Text {
                width: parent.width
                text: "What would you like to make?"
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.sectionTitleSize
                font.weight: Font.DemiBold
                wrapMode: Text.WordWrap
            }
            Text {
                width: parent.width
                text: "Pick a theme and we'll guide you, one step at a time."
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.bodySize
                wrapMode: Text.WordWrap
            }
        }

        Grid {
            id: grid
            width: parent.width
            columns: 2
            spacing: Theme.spacingM
            readonly property real cellWidth: (width - spacing) / 2

            Repeater {
                model: [
                    { button: chooser.screen.button_ai_girlfriend_photo, glyph: "\ue87d",
                      line: "A lifelike portrait of your dream partner",
                      from: "#B2457A", to: "#4A1F5C" },
                    { button: chooser.screen.button_ai_girlfriend_anime, glyph: "\ue65f",
                      line: "Your dream partner, drawn in anime style",
                      from: "#7A5BE4", to: "#2D2270" },
                    { button: chooser.screen.button_my_avatar_anime, glyph: "\ue87c",
                      line: "Turn a photo of you into an anime character",
                      from: "#2E8FD6", to: "#1B3A6B" },
                    { button: chooser.screen.button_copy_pose, glyph: "\ue92c",
                      line: "A new picture in the pose of any photo",
                      from: "#1FA88A", to: "#145046" },
                    { button: chooser.screen.button_change_face, glyph: "\uef4e",
                      line: "Paint over a face and get a new one",
                      from: "#D9822B", to: "#6B3414" },
                    { button: chooser.screen.button_change_cloth, glyph: "\uf19e",
                      line: "Paint over clothes and restyle the outfit",
                      from: "#C7485B", to: "#5C1A2B" }
                ]
                delegate: GuidedThemeCard {
                    required property var modelData
                    width: grid.cellWidth
                    height: 176
                    model: modelData.button
                    glyph: modelData.glyph
                    line: modelData.line
                    from: modelData.from
                    to: modelData.to
                }
            }
        }
    }
}
