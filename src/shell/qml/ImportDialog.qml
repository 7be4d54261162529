import QtQuick
import QtQuick.Controls
import common 1.0
import com.corvantine 1.0

// Picks files to import into the folder shown; each goes to the library's importer as a file
// handed to the program would. The rows shown picked are the files imported: a click picks
// one, Ctrl+click adds or drops one, Shift+click picks the files from the row clicked last
// to it, the keys pick the row they move to. The list follows its
// folder on disk without losing its place,
// letters typed into it move to the first name that starts with them, and the path field
// takes a typed file (imported) or folder (shown).
Dialog {
    id: dialog

    property var parentId: ""
    // Letters typed into the list one after another; a pause starts a new prefix.
    property string typedPrefix: ""
    property string pathError: ""
    // The files shown picked, by path: what Import takes.
    property var pickedPaths: []

    function importFiles(paths) {
        for (const path of paths)
            PlatformHelpers.documentAccepted(folders.urlOf(path), "", parentId, false, false)
        pickedPaths = []
        close()
    }

    function togglePicked(path) {
        const at = pickedPaths.indexOf(path)
        pickedPaths = at < 0 ? pickedPaths.concat([path])
                             : pickedPaths.filter(picked => picked !== path)
    }

    // The current row alone is picked, unless it is a folder.
    function pickCurrent() {
        const item = list.currentItem
        pickedPaths = item && !item.isFolder ? [item.filePath] : []
    }

    function showFolder(path) {
        folders.folder = path
        pathField.text = folders.folder
        pathError = ""
        list.currentIndex = folders.count > 0 ? 0 : -1
        list.positionViewAtBeginning()
        pickCurrent()
    }

    function take(typed) {
        const path = folders.resolvePath(typed)
        switch (folders.kindOf(path)) {
        case ImportFolderModel.Folder:
            showFolder(path)
            list.forceActiveFocus()
            break
        case ImportFolderModel.File:
            pathError = ""
            importFiles([path])
            break
        default:
            pathError = qsTr("There is no file or folder at '%1'").arg(path)
        }
    }

    function openRow(row) {
        if (row < 0 || row >= folders.count)
            return
        const item = list.itemAtIndex(row)
        if (!item)
            return
        if (item.isFolder)
            showFolder(item.filePath)
        else
            importFiles([item.filePath])
    }

    // Return on a folder opens it; a file is imported only when it shows picked.
    function importChosen() {
        if (pickedPaths.length > 0)
            importFiles(pickedPaths)
        else if (list.currentItem && list.currentItem.isFolder)
            showFolder(list.currentItem.filePath)
    }

    function typeAhead(letter) {
        const fresh = !prefixTimer.running
        typedPrefix = fresh ? letter : typedPrefix + letter
        prefixTimer.restart()
        // A new first letter moves on past the current row, so pressing it again steps
        // through the names that start with it.
        const row = folders.findPrefix(typedPrefix, fresh ? list.currentIndex + 1
                                                         : list.currentIndex)
        if (row >= 0) {
            list.currentIndex = row
            list.positionViewAtIndex(row, ListView.Contain)
            pickCurrent()
        }
    }

    objectName: "importDialog"
    anchors.centerIn: parent
    modal: true
    title: qsTr("Import")
    width: 760
    height: 560

    onAboutToShow: {
        if (!folders.folder)
            showFolder(folders.resolvePath("~"))
        else
            pathField.text = folders.folder
        pathError = ""
        pickCurrent()
        list.forceActiveFocus()
    }

    ImportFolderModel {
        id: folders
        nameFilters: PlatformHelpers.importNameFilters
    }

    Timer {
        id: prefixTimer
        interval: 1000
    }

    Column {
        id: header

        anchors.left: parent.left
        anchors.right: parent.right
        spacing: Values.baseMargin

        Row {
            width: parent.width
            spacing: Values.baseMargin
            Button {
                id: upButton
                objectName: "importUpButton"
                text: qsTr("Up")
                onClicked: showFolder(folders.parentFolder())
            }
            TextField {
                id: pathField
                objectName: "importPathField"
                width: parent.width - upButton.width - Values.baseMargin
                selectByMouse: true
                placeholderText: qsTr("Path of a file or folder")
                onAccepted: dialog.take(text)
                onTextEdited: dialog.pathError = ""
            }
        }
        Label {
            objectName: "importPathError"
            visible: dialog.pathError !== ""
            text: dialog.pathError
            color: "#b00020"
        }
    }

    ListView {
        id: list

        objectName: "importList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.topMargin: Values.baseMargin
        anchors.bottom: parent.bottom
        clip: true
        focus: true
        model: folders
        keyNavigationEnabled: true
        // Marks where the keys are; the picked rows are filled.
        highlight: Rectangle {
            color: "transparent"
            border.color: "#35a7ff"
            border.width: 1
        }
        highlightMoveDuration: 0
        boundsBehavior: Flickable.StopAtBounds
        // Told by what it scrolls.
        ScrollBar.vertical: ScrollBar { Accessible.name: qsTr("Files") }

        delegate: ItemDelegate {
            required property int index
            required property string fileName
            required property string filePath
            required property bool isFolder

            width: ListView.view.width
            text: isFolder ? fileName + "/" : fileName
            font.bold: isFolder
            background: Rectangle {
                color: dialog.pickedPaths.indexOf(filePath) >= 0 ? "#9fc2ec" : "transparent"
            }
            MouseArea {
                anchors.fill: parent
                onClicked: mouse => {
                    // Shift picks the files from the row clicked last to this one, which
                    // stays where a next Shift+click starts.
                    if ((mouse.modifiers & Qt.ShiftModifier) && list.currentIndex >= 0) {
                        dialog.pickedPaths = folders.filesBetween(list.currentIndex, index)
                        list.forceActiveFocus()
                        return
                    }
                    list.currentIndex = index
                    if (!(mouse.modifiers & Qt.ControlModifier))
                        dialog.pickCurrent()
                    else if (!isFolder)
                        dialog.togglePicked(filePath)
                    list.forceActiveFocus()
                }
                onDoubleClicked: dialog.openRow(index)
            }
        }

        Keys.onUpPressed: {
            decrementCurrentIndex()
            dialog.pickCurrent()
        }
        Keys.onDownPressed: {
            incrementCurrentIndex()
            dialog.pickCurrent()
        }
        Keys.onReturnPressed: dialog.importChosen()
        Keys.onEnterPressed: dialog.importChosen()
        Keys.onPressed: event => {
            if (event.text.length === 1 && event.text >= " " && event.text !== "\u007f"
                    && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier))) {
                dialog.typeAhead(event.text)
                event.accepted = true
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "importButton"
            text: qsTr("Import")
            enabled: dialog.pickedPaths.length > 0
            onClicked: dialog.importChosen()
        }
        Button {
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}
