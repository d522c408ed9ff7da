import QtQuick
import QtQuick.Window
import QtQuick.Controls.Material
import Mureva

// The app's one window: a portrait phone-sized canvas whose stack shows the
// loaded scenes, later ones on top.
Window {
    id: window
    width: Theme.windowWidth
    height: Theme.windowHeight
    visible: true
    title: "Mureva"
    color: Theme.background

    Material.theme: Material.Dark
    Material.accent: Theme.accent
    Material.background: Theme.background
    Material.foreground: Theme.textPrimary

    Item {
        objectName: "sceneStack"
        anchors.fill: parent
    }
}
