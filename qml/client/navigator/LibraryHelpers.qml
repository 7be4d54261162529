import QtQuick

// Grid geometry, entry names and the texts of the library's notifications.
QtObject {
    id: helpers

    // Where notifications go: any object with show(text, timeout).
    property var notification: null
    property var library: null
    // The entry navigator, for where drops go and whether the trash is shown.
    property var entryModel: null
    // The library controller (moveEntries) for entries dropped on a folder without a drop
    // manager of the window.
    property var controller: null
    // The window's drop manager (handleDropped, startDrag), when there is one.
    property var dropManager: null
    // Files dropped on a folder are imported into it (importFromUrls(urls, folderId)).
    property var importer: null
    // The image provider of page thumbnails; the application adds "Thumbnail".
    property string thumbnailProvider: "Thumbnail"
    property bool loggedIn: true
    property bool exportDialogVisible: false
    readonly property bool inTrash: entryModel !== null && library !== null
                                    && String(entryModel.currentDirectoryId) === String(library.trashId)
    property int deletedCount: 0

    property Timer deletionWindow: Timer {
        interval: NavigatorValues.popupTimeout
    }
    property Timer scheduler: Timer {
        interval: 1
        property var action: null
        onTriggered: { const run = action; action = null; if (run) run() }
    }

    function notify(text, timeout) {
        if (notification)
            notification.show(text, timeout === undefined ? NavigatorValues.popupTimeout : timeout)
    }

    function calculateColumnCount(width, zoomFactor) {
        const columns = Math.round(width / NavigatorValues.navigatorContentGridItemWidth) - zoomFactor
        return Math.max(NavigatorValues.minGridColumns, Math.min(NavigatorValues.maxGridColumns, columns))
    }

    function calculateGridItemSize(width, zoomFactor, portrait) {
        if (width <= 0)
            return Qt.size(0, 0)
        const cellWidth = Math.floor(width / calculateColumnCount(width, zoomFactor))
        const picture = portrait ? cellWidth * NavigatorValues.aspectDevice : cellWidth / NavigatorValues.aspectDevice
        return Qt.size(cellWidth, Math.round(picture + NavigatorValues.navigatorGridBottomItemHeight))
    }

    function visibleName(entry) {
        return entry ? entry.visibleName.replace(/\u2028/g, "") : ""
    }

    function schedule(action) {
        scheduler.action = action
        scheduler.restart()
    }

    function deletedText(count) {
        return qsTr("%n item(s) were deleted", "", count)
    }

    function trashedText(ids) {
        const entry = ids.length === 1 && library ? library.entryForId(ids[0]) : null
        return entry ? qsTr("\"%1\" was moved to Trash").arg(visibleName(entry))
                     : qsTr("%1 items were moved to Trash").arg(ids.length)
    }

    function restoredText(ids) {
        const entry = ids.length === 1 && library ? library.entryForId(ids[0]) : null
        return entry ? qsTr("\"%1\" was restored to My files").arg(visibleName(entry))
                     : qsTr("%1 items were restored to My files").arg(ids.length)
    }

    function onEntriesDeleted(ids) {
        if (!deletionWindow.running)
            deletedCount = 0
        deletionWindow.restart()
        deletedCount += 1
        notify(deletedText(deletedCount))
    }

    function notifyEntryAdded(id) {
        const entry = library ? library.entryForId(id) : null
        notify("\"" + visibleName(entry) + "\" has been added to your library")
    }

    function notifyInvalidMoveIntoSelf(entry) {
        notify(qsTr("Can't move \"%1\" into itself").arg(visibleName(entry)))
    }

    // Dragged entries (the ids of the cell's selection) or files dropped on a folder; true
    // when they were taken.
    function dropOnFolder(folderId, drop, draggedIds) {
        if (dropManager)
            return dropManager.handleDropped(drop, folderId)
        if (drop.hasUrls)
            return importer !== null && importer.importFromUrls(drop.urls, String(folderId))
        if (!controller || !draggedIds)
            return false
        // A folder never goes into itself.
        const ids = draggedIds.map(String).filter(id => id !== "" && id !== String(folderId))
        if (ids.length === 0)
            return false
        controller.moveEntries(ids, String(folderId))
        return true
    }

    function createCollection(selection, currentDirectory) {
        if (selection)
            selection.renameId = ""
        return library.createCollection(currentDirectory, library.uniqueVisibleName(qsTr("Folder")))
    }

    property Connections libraryEvents: Connections {
        target: helpers.library
        ignoreUnknownSignals: true
        function onEntriesDeleted(ids) { helpers.onEntriesDeleted(ids) }
        function onEntriesTrashed(ids) { helpers.notify(helpers.trashedText(ids)) }
        function onEntriesRestored(ids) { helpers.notify(helpers.restoredText(ids)) }
        function onErrorMessage(message) { helpers.notify(message) }
    }
}
