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
    property bool tagsViewVisible: false
    property bool confirmDeleteVisible: false
    // The window's actions: the navigation bar's buttons show while their action is offered
    // (also under a dialog, which disables every action) and trigger it, so that the menu,
    // the shortcut and the button do one thing.
    property var actions: null
    readonly property bool inTrash: entryModel !== null && library !== null
                                    && String(entryModel.currentDirectoryId) === String(library.trashId)

    signal newFolderRequested()
    signal searchRequested()
    signal emptyTrashRequested()
    signal deleteRequested()
    signal tagRequested()
    signal exportRequested()

    height: NavigatorValues.navigatorToolButtonHeight + NavigatorValues.baseMargin

    function windowAction(name) {
        return actions && actions[name] ? actions[name] : null
    }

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
            readonly property var proxy: actionHeader.windowAction("createNewAction")
            objectName: "newNotebookButton"
            text: qsTr("Notebook")
            visible: proxy !== null && proxy.shown
            onClicked: proxy.trigger()
        }
        Button {
            readonly property var proxy: actionHeader.windowAction("createCollectionAction")
            objectName: "newFolderButton"
            text: qsTr("Folder")
            visible: proxy !== null ? proxy.shown
                                     : !actionHeader.inTrash && actionHeader.entryModel !== null
                                       && actionHeader.entryModel.filter === LibraryView.Documents
            onClicked: proxy !== null ? proxy.trigger() : actionHeader.newFolderRequested()
        }
        Button {
            readonly property var proxy: actionHeader.windowAction("createJotleafAction")
            objectName: "newJotleafButton"
            text: qsTr("Jotleafs")
            visible: proxy !== null && proxy.shown
            onClicked: proxy.trigger()
        }
        Button {
            readonly property var proxy: actionHeader.windowAction("importFilesAction")
            objectName: "importButton"
            text: qsTr("Import")
            visible: proxy !== null && proxy.shown
            onClicked: proxy.trigger()
        }
        Button {
            readonly property var proxy: actionHeader.windowAction("emptyTrashAction")
            objectName: "emptyTrashButton"
            text: qsTr("Empty trash")
            visible: proxy !== null ? proxy.enabled : actionHeader.inTrash
            onClicked: proxy !== null ? proxy.trigger() : actionHeader.emptyTrashRequested()
        }
        Button {
            objectName: "searchButton"
            text: NavigatorValues.iconSearch
            // A screen reader would read the icon font's glyph out as a character.
            Accessible.name: qsTr("Search")
            font.family: NavigatorValues.iconFont
            font.pixelSize: NavigatorValues.iconSize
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
            readonly property bool unpins: !!actionHeader.selection
                                           && actionHeader.selection.includesOnlyPinned
            text: unpins ? NavigatorValues.iconStarOutline : NavigatorValues.iconStar
            Accessible.name: unpins ? qsTr("Remove from favorites") : qsTr("Favorite")
            font.family: NavigatorValues.iconFont
            font.pixelSize: NavigatorValues.iconSize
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
