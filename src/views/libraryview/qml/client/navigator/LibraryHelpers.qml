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
    // Pages of the jotleaf notebook are added and given templates through the document
    // controller (addPageWithTemplateAndPaperSizeFromPage, setTemplateForPage).
    property var documentController: null
    // The settings store; "paperSize" is the paper size of a new jotleaf page.
    property var settings: null
    property string defaultTemplateName: "Blank"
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

    // The window opens the document (after its open checks) on the page; in text mode the
    // keyboard types into the page at once.
    signal documentOpenRequested(var entry, int page, bool textMode)

    function notify(text, timeout) {
        if (notification)
            notification.show(text, timeout === undefined ? NavigatorValues.popupTimeout : timeout)
    }

    // Failures show the warning icon in notification bars that take one.
    function notifyWarning(text) {
        if (notification)
            notification.show(text, NavigatorValues.popupTimeout, "warning")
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

    // The jotleaf notebook collects quick typed notes: each request brings a fresh page, and
    // an empty last page is reused rather than piling up blank pages.
    function addJotleafPage() {
        const notebook = controller ? controller.jotleafs() : null
        if (!notebook || notebook.type !== 1)
            return
        if (notebook.isExporting) {
            notify(qsTr("Unable to add page while file is being exported"))
            return
        }
        if (notebook.isDownloading) {
            notify(qsTr("Unable to add page while file is being downloaded"))
            return
        }
        const last = notebook.pageCount - 1
        if (last < 0 || notebook.hasContentsOnPage(last)) {
            // The page count may follow the added page only later: the new page's index is
            // the count before it.
            const added = notebook.pageCount
            documentController.addPageWithTemplateAndPaperSizeFromPage(
                String(notebook.id), added, defaultTemplateName, last,
                () => openForTyping(notebook, added))
            return
        }
        // A notebook of one page may still carry the paper size it was created with.
        if (notebook.pageCount === 1 && settings)
            documentController.setTemplateForPage(String(notebook.id), 0, notebook.templateForPage(0),
                                                  settings.value("paperSize", undefined))
        openForTyping(notebook, last)
    }

    // Typing goes on the notebook's last page.
    function openForTyping(notebook, lastPage) {
        if (!notebook || notebook.fileType !== 1)
            return
        const last = lastPage === undefined ? notebook.pageCount - 1 : lastPage
        controller.setLastOpenedPage(String(notebook.id), last)
        documentController.setTemplateForPage(String(notebook.id), last, defaultTemplateName)
        documentOpenRequested(notebook, last, true)
    }

    property Connections libraryEvents: Connections {
        target: helpers.library
        ignoreUnknownSignals: true
        function onEntriesDeleted(ids) { helpers.onEntriesDeleted(ids) }
        function onEntriesTrashed(ids) { helpers.notify(helpers.trashedText(ids)) }
        function onEntriesRestored(ids) { helpers.notify(helpers.restoredText(ids)) }
        function onErrorMessage(message) { helpers.notify(message) }
        // Stays while the changes are only in memory, over the page and after it closes.
        function onChangesNotSaved(message) { helpers.notify(message, 0) }
        function onChangesSaved(message) { helpers.notify(message) }
    }
}
