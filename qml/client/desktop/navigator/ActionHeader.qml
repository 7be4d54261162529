import QtQuick
import QtQuick.Controls
import client.navigator
import com.corvantine 1.0

// Above the entries: the navigation bar while nothing is selected, the action bar of the
// selection otherwise.
Item {
    id: actionHeader

    property var entryModel: null
    property var selection: null
    property var library: null
    // The window's action manager; its jotleaf action adds a page to the jotleaf notebook.
    property var actions: null
    property bool tagsViewVisible: false
    property bool confirmDeleteVisible: false
    readonly property bool inTrash: entryModel !== null && library !== null
                                    && String(entryModel.currentDirectoryId) === String(library.trashId)

    signal newFolderRequested()
    signal searchRequested()
    signal emptyTrashRequested()
    signal deleteRequested()
    signal tagRequested()
    signal exportRequested()

    height: NavigatorValues.navigatorToolButtonHeight + NavigatorValues.baseMargin

    function findAction(title) {
        for (let index = 0; index < actionBar.children.length; ++index) {
            const button = actionBar.children[index]
            if (button.text === title)
                return button
        }
        console.warn("action not found")
        return null
    }

    Row {
        id: navigationBar
        objectName: "navigationBar"
        visible: !actionHeader.selection || !actionHeader.selection.hasSelection
        anchors.verticalCenter: parent.verticalCenter
        spacing: NavigatorValues.baseMargin
        Button {
            objectName: "backButton"
            text: "\u2039 " + qsTr("Back")
            visible: actionHeader.entryModel !== null && actionHeader.entryModel.pathIds.length > 1
            onClicked: actionHeader.entryModel.navigateUp()
        }
        Button {
            objectName: "newFolderButton"
            text: qsTr("Folder")
            visible: !actionHeader.inTrash && actionHeader.entryModel !== null
                     && actionHeader.entryModel.filter === LibraryView.Documents
            onClicked: actionHeader.newFolderRequested()
        }
        Button {
            objectName: "jotleafButton"
            text: qsTr("Jotleafs")
            visible: actionHeader.actions !== null && actionHeader.actions.createJotleafAction !== undefined
                     && actionHeader.actions.createJotleafAction.enabled
            onClicked: actionHeader.actions.createJotleafAction.trigger()
        }
        Button {
            objectName: "emptyTrashButton"
            text: qsTr("Empty trash")
            visible: actionHeader.inTrash
            onClicked: actionHeader.emptyTrashRequested()
        }
        Button {
            objectName: "searchButton"
            text: "\u2315"
            visible: !actionHeader.tagsViewVisible
            onClicked: actionHeader.searchRequested()
        }
    }

    Row {
        id: actionBar
        objectName: "actionBar"
        visible: actionHeader.selection !== null && actionHeader.selection.hasSelection
                 && !actionHeader.confirmDeleteVisible
        opacity: visible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 70 } }
        anchors.verticalCenter: parent.verticalCenter
        spacing: NavigatorValues.baseMargin
        Button {
            objectName: "cancelSelectionButton"
            text: qsTr("Cancel")
            onClicked: {
                actionHeader.selection.renameId = ""
                actionHeader.selection.clear()
            }
        }
        Button {
            objectName: "tagButton"
            text: qsTr("Tag")
            visible: !actionHeader.inTrash
            onClicked: actionHeader.tagRequested()
        }
        Button {
            objectName: "favoriteButton"
            text: actionHeader.selection && actionHeader.selection.includesOnlyPinned ? "\u2606" : "\u2605"
            visible: !actionHeader.inTrash
            onClicked: actionHeader.selection.bookmark()
        }
        Button {
            objectName: "renameButton"
            text: qsTr("Rename")
            visible: !actionHeader.inTrash && actionHeader.selection !== null && actionHeader.selection.size === 1
            onClicked: actionHeader.selection.rename()
        }
        Button {
            objectName: "exportButton"
            text: qsTr("Export")
            // Folders are not exported.
            visible: !actionHeader.inTrash && actionHeader.selection !== null
                     && !actionHeader.selection.includesFolders
            onClicked: actionHeader.exportRequested()
        }
        Button {
            objectName: "restoreButton"
            text: qsTr("Restore")
            visible: actionHeader.inTrash
            onClicked: actionHeader.selection.restoreSelected()
        }
        Button {
            objectName: "deleteButton"
            text: qsTr("Delete")
            onClicked: actionHeader.deleteRequested()
        }
    }
}
