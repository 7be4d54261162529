import QtQuick
import QtQuick.Controls
import common 1.0
import pefm.libs.library 1.0 as LibraryModule

// Asks for the name of a new folder or a new notebook in the folder shown. The field starts
// with a name no entry has yet; an empty name is not taken.
Dialog {
    id: dialog

    enum Kind { Folder, Notebook }

    property int kind: NamingDialog.Folder
    property var parentId: ""
    readonly property string name: nameField.text.trim()

    function ask(newKind, parent) {
        kind = newKind
        parentId = parent
        nameField.text = LibraryModule.Library.uniqueVisibleName(
            newKind === NamingDialog.Folder ? qsTr("Folder") : qsTr("Notebook"))
        open()
        nameField.selectAll()
        nameField.forceActiveFocus()
    }

    objectName: "namingDialog"
    anchors.centerIn: parent
    modal: true
    contentWidth: 420 * Values.scale * 2
    title: kind === NamingDialog.Folder ? qsTr("Create a new folder") : qsTr("Create a new notebook")
    // Its buttons are told as the dialog's own: Qt tells of the row as a list of tabs.
    footer: DialogButtonBox {
        standardButtons: DialogButtonBox.Ok | DialogButtonBox.Cancel
        Accessible.ignored: true
    }
    Component.onCompleted: standardButton(Dialog.Ok).enabled = Qt.binding(() => dialog.name !== "")

    TextField {
        id: nameField
        objectName: "nameField"
        Accessible.name: dialog.kind === NamingDialog.Folder ? qsTr("Folder name")
                                                             : qsTr("Notebook name")
        width: parent.width
        onAccepted: if (dialog.name !== "") dialog.accept()
    }

    // A new notebook's id, for the window to show where it appears.
    signal notebookCreated(var id)

    onAccepted: {
        if (kind === NamingDialog.Folder) {
            LibraryModule.Library.createCollection(parentId, name)
            return
        }
        const id = LibraryModule.LibraryController.createDocument(parentId, name)
        if (id !== undefined && String(id) !== "")
            notebookCreated(id)
    }
}
