pragma Singleton
import QtQuick

// The one home of the app's colours, shapes, spacing and type sizes: screens
// refer to these, never to literals.
QtObject {
    // Canvas
    readonly property color background: "#0F1117"
    readonly property color surface: "#1A1D27"
    readonly property color raised: "#232735"
    readonly property color hairline: "#2E3344"
    readonly property color backdrop: Qt.rgba(0, 0, 0, 0.55)

    // Roles
    readonly property color accent: "#6A5BE4"
    readonly property color grey: "#647080"
    readonly property color inactive: "#8696AB"
    readonly property color textPrimary: "#F3F5FA"
    readonly property color textSecondary: "#AEB6C7"
    readonly property color success: "#3DDC97"
    readonly property color failure: "#FF5C7A"

    // Type (fonts embedded in the app's resources)
    readonly property string fontFamily: "Inter"
    readonly property string iconFontFamily: "Material Icons"
    readonly property int captionSize: 12
    readonly property int bodySize: 14
    readonly property int fieldSize: 16
    readonly property int sectionTitleSize: 20
    readonly property int screenTitleSize: 24
    readonly property int wordmarkSize: 32
    readonly property int iconSize: 24

    // Shape
    readonly property int cardRadius: 12
    readonly property int chipRadius: 16
    readonly property int buttonRadius: 24
    readonly property int buttonHeight: 56
    readonly property int fieldRadius: 10
    readonly property int touchMinimum: 44

    // Spacing on a 4 px grid
    readonly property int spacingXs: 4
    readonly property int spacingS: 8
    readonly property int spacingM: 12
    readonly property int spacingL: 16
    readonly property int spacingXl: 24
    readonly property int spacingXxl: 32
    readonly property int screenMargin: 16

    // Motion
    readonly property int dialogOpenMs: 200
    readonly property int notificationShowMs: 2500

    // Window
    readonly property int windowWidth: 412
    readonly property int windowHeight: 915
}
