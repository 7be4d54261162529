import QtQuick
import QtQuick.Controls
import client.navigator
import com.corvantine 1.0

// The library browser: the filters on the left; on the right the action header, the
// breadcrumbs with the sort choice and the folders and documents of the current location.
// The tags view and the search take the grid's place. The views hold no list logic: they
// bind the two navigators and act through the selection and the library controller.
Item {
    id: navigator

    property var library: null
    // The selection of documents (ids, add, replace, remove, toggle, clear, isSelected).
    property var documentSelection: null
    // The library's controller (deleteEntries, moveEntriesToTrash, togglePinned, ...).
    property var controller: null
    property var settings: null
    property var notification: null
    property bool listMode: false
    property real gridZoomFactor: settings ? Number(settings.value("gridViewZoomFactor", 0)) : 0
    property real gridZoomFactorPrev: gridZoomFactor
    // Where page thumbnails come from; the application adds the "Thumbnail" image provider.
    property string thumbnailProvider: "Thumbnail"
    property bool loggedIn: true
    property var dropManager: null
    // The library's importer, which takes files dropped on a folder or a breadcrumb.
    property var importer: null
    // The document open in the window and the pages selected in it: their tags mark the
    // tag popup beside those of the selected entries, and it tags those pages too.
    property var currentDocument: null
    property var pageSelection: null
    // The window's action manager (deleteAction, tagAction, ...: text, enabled, trigger()).
    property var actions: null
    // The window shows a document instead of the library; the library's search waits.
    property bool documentViewVisible: false
    // The document controller, which adds and sets up the pages of the jotleaf notebook.
    property var documentController: null
    // The platform share service (share(document, pages[, password]), shareFailed(error)).
    property var shareService: null
    // The window's password prompt (a PasswordPrompt): ask(text, acceptText, callback).
    property var passwordPrompt: null

    // Shown again after a dialog that hid it (the login wizard), the grid has the keyboard;
    // after a document, on that document's card.
    onVisibleChanged: {
        if (!visible)
            return
        grid.takeKeyboardBack(closedDocumentId)
        closedDocumentId = ""
    }
    // The document shown over the library last, whose card takes the keyboard when the
    // library shows again.
    property string closedDocumentId: ""
    onCurrentDocumentChanged: if (currentDocument) closedDocumentId = String(currentDocument.id)

    property LibraryNavigator entryModel: LibraryNavigator {
        library: navigator.library
        sortOrder: navigator.settings ? navigator.settings.value("HomeSortOrder", LibraryView.LastModifiedDate)
                                      : LibraryView.LastModifiedDate
        filter: LibraryView.Documents
        ignoreParent: filter !== LibraryView.Documents
    }
    property LibraryNavigator collectionModel: LibraryNavigator {
        library: navigator.library
        currentDirectoryId: navigator.entryModel.currentDirectoryId
        sortOrder: navigator.entryModel.sortOrder
        ignoreParent: navigator.entryModel.ignoreParent
        filter: (navigator.entryModel.filter === LibraryView.Documents || (navigator.entryModel.filter & LibraryView.Pinned))
                ? (LibraryView.Collections | (navigator.entryModel.filter & LibraryView.Pinned)) : LibraryView.None
    }
    readonly property alias selection: navigatorSelection
    readonly property alias view: grid
    readonly property alias search: contentSearch
    readonly property alias contentHeader: entriesHeader
    readonly property alias helpers: libraryHelpers
    property real sidebarWidth: NavigatorValues.navigatorSidebarWidth
    property bool confirmDeleteVisible: false
    readonly property bool tagsViewVisible: entryModel.filter === LibraryView.Tags
    readonly property bool inTrash: library !== null && String(entryModel.currentDirectoryId) === String(library.trashId)

    // In text mode the document opens ready for typing on the page.
    signal openDocument(var entry, int page, bool textMode)
    signal openEntry(var entry)
    signal openWindowRequested(var entry)
    signal exportRequested(var ids)
    signal tagRequested()
    // A new top level from the sidebar puts away what covers the library.
    signal settingsHideRequested()
    signal documentHideRequested()

    NavigatorSelection {
        id: navigatorSelection
        documentSelection: navigator.documentSelection
        controller: navigator.controller
        library: navigator.library
        entryModel: navigator.entryModel
        currentDirectoryId: navigator.entryModel.currentDirectoryId
        shareService: navigator.shareService
        passwordPrompt: navigator.passwordPrompt
        onMessage: text => libraryHelpers.notify(text)
    }

    LibraryHelpers {
        id: libraryHelpers
        library: navigator.library
        notification: navigator.notification
        entryModel: navigator.entryModel
        controller: navigator.controller
        dropManager: navigator.dropManager
        importer: navigator.importer
        thumbnailProvider: navigator.thumbnailProvider
        loggedIn: navigator.loggedIn
        documentController: navigator.documentController
        settings: navigator.settings
        onDocumentOpenRequested: (entry, page, textMode) => navigator.openDocument(entry, page, textMode)
    }

    Connections {
        target: navigator.actions
        ignoreUnknownSignals: true
        function onCreateJotleaf() { libraryHelpers.addJotleafPage() }
        function onShareEntries() { navigatorSelection.shareSelected(navigator.selectedPagesOfCurrentDocument()) }
    }
    Connections {
        target: navigator.shareService
        ignoreUnknownSignals: true
        function onShareFailed(error) { libraryHelpers.notifyWarning(error) }
    }

    ContextMenu {
        id: contextMenu
        navigator: navigator
    }

    // Tagging the selection: the popup under the action bar's "Tag" button offers every tag
    // of the library, marked with the tags of the selected entries.
    TagPopup {
        id: tagPopup
        property var pages: []
        // The person's changes only, on the tags the items hold now: the whole list as the
        // popup opened would take away a tag that a sync brought in the meantime.
        onAccepted: {
            const added = addedTags()
            for (const id of navigatorSelection.ids)
                navigator.controller.setEntryTags(String(id), added,
                                                  keptTags(navigator.tagsOfEntry(id)))
            if (pages.length > 0 && navigator.currentDocument) {
                let pageTags = []
                for (const page of pages)
                    pageTags = pageTags.concat(navigator.currentDocument.tagsForPage(page))
                navigator.controller.setPageTags(String(navigator.currentDocument.id), pages,
                                                 added, keptTags(pageTags))
            }
            navigatorSelection.clear()
        }
    }
    function tagsOfEntry(id) {
        const entry = library.entryForId(id)
        return entry && entry.tags ? entry.tags : []
    }
    function selectedPagesOfCurrentDocument() {
        if (!currentDocument || !pageSelection || !pageSelection.pages)
            return []
        if (pageSelection.documentId !== undefined
                && String(pageSelection.documentId) !== String(currentDocument.id))
            return []
        const pages = []
        for (const page of pageSelection.pages)
            pages.push(page)
        return pages
    }
    onTagRequested: {
        const pages = selectedPagesOfCurrentDocument()
        if (!library || (!navigatorSelection.hasSelection && pages.length === 0))
            return
        tagPopup.tags = library.tagLabels()
        const lists = []
        for (const page of pages)
            lists.push(currentDocument.tagsForPage(page))
        for (const id of navigatorSelection.ids)
            lists.push(tagsOfEntry(id))
        tagPopup.pages = pages
        tagPopup.addTagsForEntry(lists)
        tagPopup.pointTo = actionHeader.findAction(qsTr("Tag"))
        tagPopup.show()
    }

    // Ctrl with the wheel: one zoom step per notch, refused at the fewest columns when it
    // would make the cells larger still, and at the most columns when it would shrink them.
    function zoomGrid(steps) {
        if ((steps > 0 && grid.columnCount <= NavigatorValues.minGridColumns)
                || (steps < 0 && grid.columnCount >= NavigatorValues.maxGridColumns))
            return
        gridZoomFactorPrev = gridZoomFactor
        gridZoomFactor = gridZoomFactor + steps
        if (settings)
            settings.setValue("gridViewZoomFactor", gridZoomFactor)
    }

    function setTopLevel(filter, currentDirectoryId) {
        const directory = currentDirectoryId === undefined || currentDirectoryId === null ? "" : String(currentDirectoryId)
        settingsHideRequested()
        if (entryModel.filter === filter && String(entryModel.currentDirectoryId) === directory)
            return
        navigatorSelection.clear()
        entryModel.filter = filter
        entryModel.currentDirectoryId = directory
        documentHideRequested()
    }

    function currentTitle() {
        const current = library ? library.entryForId(navigatorSelection.currentDirectoryId) : null
        if (current && String(navigatorSelection.currentDirectoryId) !== "")
            return current.visibleName
        return NavigatorValues.filterTitle(entryModel.filter)
    }

    // The delete action: into the trash, or, in the trash, permanently after asking.
    function requestDelete() {
        if (!navigatorSelection.hasSelection)
            return
        if (inTrash)
            confirmDeleteVisible = true
        else
            navigatorSelection.trashSelected()
    }

    function refill() {
        if (navigatorSelection.renameId !== "")
            return
        grid.setEntries(collectionModel.entryIds.concat(entryModel.entryIds))
    }

    function openEntryOf(entry) {
        if (!entry)
            return
        if (entry.type === 2) {
            entryModel.navigateTo(entry.id)
        } else {
            navigator.openEntry(entry)
            navigator.openDocument(entry, entry.lastOpenedPage === undefined ? 0 : entry.lastOpenedPage, false)
        }
    }

    Connections {
        target: navigator.entryModel
        function onEntryIdsChanged() { navigator.refill() }
    }
    Connections {
        target: navigator.collectionModel
        function onEntryIdsChanged() { navigator.refill() }
    }
    Connections {
        target: navigatorSelection
        function onRenameIdChanged() { navigator.refill() }
    }

    DesktopSidebar {
        id: sidebar
        objectName: "sidebar"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: navigator.sidebarWidth
        visible: !navigator.entryModel.isMoving
        navigator: navigator
        currentDirectoryId: navigator.entryModel.currentDirectoryId
        filter: navigator.entryModel.filter
        trashId: navigator.library ? navigator.library.trashId : "trash"
        onLeftToContent: {
            const target = contentSearch.visible ? contentSearch.view : grid
            target.positionViewAtBeginning()
            target.selectFirstItem()
        }
    }

    Item {
        id: content
        objectName: "content"
        anchors.left: sidebar.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.leftMargin: NavigatorValues.contentMargin
        anchors.rightMargin: NavigatorValues.contentMargin

        Shortcut {
            sequences: [StandardKey.Find]
            enabled: !navigator.documentViewVisible && !navigator.tagsViewVisible
            onActivated: contentSearch.show()
        }

        ActionHeader {
            id: actionHeader
            objectName: "actionHeader"
            anchors.top: parent.top
            width: parent.width
            entryModel: navigator.entryModel
            selection: navigatorSelection
            library: navigator.library
            tagsViewVisible: navigator.tagsViewVisible
            confirmDeleteVisible: navigator.confirmDeleteVisible
            actions: navigator.actions
            onSearchRequested: contentSearch.show()
            onNewFolderRequested: libraryHelpers.createCollection(navigatorSelection, navigator.entryModel.currentDirectoryId)
            onDeleteRequested: navigator.requestDelete()
            onTagRequested: navigator.tagRequested()
            onExportRequested: navigator.exportRequested(navigatorSelection.ids)
        }

        Item {
            id: entries
            objectName: "contentEntries"
            anchors.top: actionHeader.bottom
            anchors.topMargin: 20 * NavigatorValues.scale
            anchors.bottom: parent.bottom
            width: parent.width
            visible: !navigator.tagsViewVisible

            ContentEntriesHeader {
                id: entriesHeader
                objectName: "contentEntriesHeader"
                width: parent.width
                entryModel: navigator.entryModel
                library: navigator.library
                settings: navigator.settings
                helpers: libraryHelpers
                selection: navigatorSelection
                viewEmpty: grid.folderModel.length === 0 && grid.files.length === 0
                Keys.onDownPressed: grid.selectFirstItem()
                onCrumbActivated: grid.forceActiveFocus()
            }

            // Files dragged in from outside onto empty space go into the current folder; the
            // folder cells above it take the files dropped on them themselves.
            DropArea {
                id: fileDrop
                objectName: "fileDropArea"
                anchors.fill: grid
                enabled: navigator.importer !== null && !navigator.inTrash
                onEntered: drag => { drag.accepted = drag.hasUrls }
                onDropped: drop => {
                    if (!drop.hasUrls)
                        return
                    const folder = navigator.entryModel.filter === LibraryView.Documents
                                   ? String(navigator.entryModel.currentDirectoryId) : ""
                    if (navigator.importer.importFromUrls(drop.urls, folder))
                        drop.acceptProposedAction()
                }
            }

            // The grid's stop in the window's Tab order, just before it: the keyboard goes on
            // to a card, where Return and the arrows act, and Tab from a card leaves the grid
            // from here. The grid itself is no stop: it takes the keyboard when it shows, and
            // a stop there would see that as a step of Tab.
            Item {
                id: gridTabStop
                objectName: "gridTabStop"
                activeFocusOnTab: grid.visible
                onActiveFocusChanged: if (activeFocus) grid.takeKeyboard()
            }

            EntryGridView {
                id: grid
                objectName: "entryGrid"
                tabStop: gridTabStop
                anchors.top: entriesHeader.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                visible: !navigator.listMode
                library: navigator.library
                selection: navigatorSelection
                helpers: libraryHelpers
                entryModel: navigator.entryModel
                collectionModel: navigator.collectionModel
                zoomFactor: navigator.gridZoomFactor
                onEntryOpened: entry => navigator.openEntryOf(entry)
                onEntryActivated: entry => navigator.openEntryOf(entry)
                onContextMenuRequested: (cell, at) => contextMenu.openAt(cell, at)
                onZoomStepRequested: steps => navigator.zoomGrid(steps)
                onTopEdgeReached: {
                    navigatorSelection.clear()
                    entriesHeader.forceActiveFocus()
                }
                onLeftEdgeReached: sidebar.forceActiveFocus()
                onDeleteKeyPressed: entryId => {
                    navigatorSelection.replace([entryId])
                    navigatorSelection.currentEntryId = entryId
                    navigator.requestDelete()
                }
            }

            EntryListView {
                objectName: "entryList"
                anchors.fill: grid
                visible: navigator.listMode
                grid: grid
            }

            // Above the cells, so that the whole area shows where the files go.
            Rectangle {
                objectName: "fileDropOverlay"
                anchors.fill: grid
                visible: fileDrop.containsDrag
                color: "#1a2a6fdb"
                border.color: "#2a6fdb"
                border.width: 4
                radius: 8
            }

            EmptyViewPlaceholderItem {
                anchors.centerIn: grid
                entryModel: navigator.entryModel
                collectionModel: navigator.collectionModel
                library: navigator.library
            }
        }

        TagsView {
            id: tagsView
            objectName: "tagsView"
            anchors.top: actionHeader.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            visible: navigator.tagsViewVisible
            library: navigator.library
            selection: navigatorSelection
            helpers: libraryHelpers
            controller: navigator.controller
            actions: navigator.actions
            windowNavigator: windowNavigator
            onFolderOpened: id => {
                navigator.setTopLevel(LibraryView.Documents, "")
                navigator.entryModel.navigateTo(id)
            }
            onDocumentOpened: (entry, page) => navigator.openDocument(entry, page, false)
        }

        ContentSearch {
            id: contentSearch
            objectName: "contentSearch"
            anchors.fill: parent
            library: navigator.library
            entryModel: navigator.entryModel
            selection: navigatorSelection
            helpers: libraryHelpers
            entryModelFilter: navigator.entryModel.filter
            onClosed: grid.forceActiveFocus()
            // A document found opens, as its card in the grid does; a folder found is shown.
            onEntryDoubleClicked: entry => {
                if (entry.type !== 2)
                    navigator.openEntryOf(entry)
            }
        }
    }

    // Permanent deletion asks first.
    Rectangle {
        id: deleteConfirmation
        objectName: "deleteConfirmation"
        anchors.fill: parent
        visible: navigator.confirmDeleteVisible
        color: "#80000000"
        focus: visible
        // Escape reaches it wherever the keyboard was when it was asked.
        onVisibleChanged: if (visible) forceActiveFocus()
        readonly property bool several: navigatorSelection.size > 1

        function close(accepted) {
            navigator.confirmDeleteVisible = false
            if (accepted)
                navigatorSelection.deleteSelected()
            else
                navigatorSelection.clear()
        }

        Keys.onEscapePressed: close(false)
        MouseArea { anchors.fill: parent }

        Rectangle {
            anchors.centerIn: parent
            width: Math.min(parent.width - 80, 900 * NavigatorValues.scale)
            height: confirmColumn.implicitHeight + 2 * NavigatorValues.contentMargin
            color: "white"
            radius: 8
            Column {
                id: confirmColumn
                anchors.fill: parent
                anchors.margins: NavigatorValues.contentMargin
                spacing: NavigatorValues.contentMargin
                Label {
                    objectName: "deleteConfirmationTitle"
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: deleteConfirmation.several ? qsTr("Delete items permanently?") : qsTr("Delete item permanently?")
                    font.pixelSize: NavigatorValues.fontSizeTitle
                    font.bold: true
                }
                Label {
                    objectName: "deleteConfirmationText"
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: deleteConfirmation.several
                          ? qsTr("The items will be deleted permanently across all your synced devices.")
                          : qsTr("The item will be deleted permanently across all your synced devices.")
                    font.pixelSize: NavigatorValues.fontSizeLarge
                }
                Row {
                    spacing: NavigatorValues.contentMargin
                    Button {
                        objectName: "deleteConfirmationReject"
                        text: qsTr("Cancel")
                        onClicked: deleteConfirmation.close(false)
                    }
                    Button {
                        objectName: "deleteConfirmationAccept"
                        text: qsTr("Delete")
                        onClicked: deleteConfirmation.close(true)
                    }
                }
            }
        }
    }

    // The windows that views open over the library by their routes.
    WindowNavigator {
        id: windowNavigator
        objectName: "windowNavigator"
        host: navigator
    }
}
