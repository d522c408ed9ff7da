import QtQuick
import QtQuick.Dialogs
import Mureva

// The curation screen: the feed's grid of every artwork, with the curator's
// tools in a panel above the bottom bar.
MyArtScreen {
    id: curation
    // The controller is a UIDiscoverScreenAdminOnly.
    readonly property var curator: controller
    gridBottomInset: tools.visible ? tools.height : 0

    CurationTools {
        id: tools
        visible: curation.curator.allowed
        width: parent.width
        y: parent.height - curation.bottomBarHeight - height
        curator: curation.curator
        onChooseFolder: folderChooser.open()
    }

    FolderDialog {
        id: folderChooser
        title: "Folder to import"
        currentFolder: "file://" + curation.curator.importFolder
        onAccepted: curation.curator.chooseImportFolder(selectedFolder)
    }
}
