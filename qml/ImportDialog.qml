import QtQuick
import QtQuick.Dialogs
import com.corvantine 1.0

// Picks files to import into the folder shown; each goes to the library's importer as a
// file handed to the program would.
FileDialog {
    id: dialog

    property var parentId: ""

    objectName: "importDialog"
    title: qsTr("Import")
    fileMode: FileDialog.OpenFiles
    currentFolder: PlatformHelpers.homeFolder
    nameFilters: [qsTr("Documents (*.pdf *.epub *.qzdoc)"), qsTr("All files (*)")]
    onAccepted: {
        for (const url of selectedFiles)
            PlatformHelpers.documentAccepted(url, "", parentId, false, false)
    }
}
