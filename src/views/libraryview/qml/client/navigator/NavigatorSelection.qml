import QtQuick

// The navigator's selection front: it mirrors the document selection (an object with ids,
// add, replace, remove, toggle, clear and isSelected), and adds the rename state, the
// navigator's clipboard of entries and the bulk operations through the library controller.
QtObject {
    id: selection

    enum Action { Copy, Cut, Move }

    property var documentSelection: null
    property var controller: null
    property var library: null
    // The entry navigator, whose favorites view is left when pins change.
    property var entryModel: null
    // The platform share service (share(document, pages[, password])).
    property var shareService: null
    // Asks for a password: ask(text, acceptText, callback(password)).
    property var passwordPrompt: null

    property string renameId: ""
    property var currentDirectoryId: ""
    property string currentEntryId: ""
    property string droppedFolderId: ""
    property string rangePivot: ""
    property bool indicateDocumentBeingMoved: false
    property var copyData: null
    readonly property bool isCut: copyData !== null && copyData.action === NavigatorSelection.Cut
    readonly property int copyCount: copyData ? copyData.ids.length : 0
    readonly property var ids: documentSelection ? documentSelection.ids : []
    readonly property int size: ids.length
    readonly property bool hasSelection: size > 0
    readonly property bool includesFolders: ids.some(id => isFolder(id))
    readonly property bool includesOnlyPinned: size > 0 && ids.every(id => {
        const entry = library ? library.entryForId(id) : null
        return entry && entry.isPinned
    })
    readonly property bool movePanelVisible: false

    // Texts for the window's notification bar.
    signal message(string text)

    onCurrentDirectoryIdChanged: {
        droppedFolderId = ""
        clear()
        indicateDocumentBeingMoved = false
    }

    function idText(id) { return String(id) }

    function isFolder(id) {
        const entry = library ? library.entryForId(id) : null
        return entry !== null && entry.type === 2
    }
    function isSelected(id) { return documentSelection ? documentSelection.isSelected(idText(id)) : false }
    function isCopied(id) { return copyData !== null && copyData.ids.indexOf(idText(id)) >= 0 }
    function isRenaming(id) { return renameId !== "" && renameId === idText(id) }
    function entryIsMoved(id) { return (isCut || movePanelVisible) && isCopied(id) }

    function currentDirectoryName() {
        const entry = library ? library.entryForId(currentDirectoryId) : null
        return entry ? entry.visibleName : qsTr("My files")
    }

    function add(id) { documentSelection.add(idText(id)) }
    function replace(list) { documentSelection.replace(list.map(idText)) }
    function remove(id) { documentSelection.remove(idText(id)) }
    function toggle(id) { documentSelection.toggle(idText(id)) }
    function clear() {
        if (documentSelection)
            documentSelection.clear()
        currentEntryId = ""
    }

    function takeClipboard(action) {
        copyData = { ids: ids.map(idText), parentId: idText(currentDirectoryId), action: action }
    }
    function copy() { takeClipboard(NavigatorSelection.Copy) }
    function cut() { takeClipboard(NavigatorSelection.Cut); clear(); indicateDocumentBeingMoved = true }
    function move() { takeClipboard(NavigatorSelection.Move); clear(); indicateDocumentBeingMoved = true }

    function paste() {
        if (!copyData) {
            console.warn("Invalid paste(): No data")
            return
        }
        const targetId = idText(currentDirectoryId)
        const action = copyData.action
        if (action === NavigatorSelection.Copy) {
            for (const id of copyData.ids)
                controller.cloneEntry(id, targetId)
        } else if (copyData.parentId !== targetId) {
            controller.moveEntries(copyData.ids, targetId)
        }
        // Pasting again after a cut makes copies; a move is done once.
        if (action === NavigatorSelection.Move)
            copyData = null
        else
            copyData = { ids: copyData.ids, parentId: copyData.parentId, action: NavigatorSelection.Copy }
        indicateDocumentBeingMoved = false
    }

    function invalidMoveIntoSelf(entry) {
        message(qsTr("Can't move \"%1\" into itself").arg(entry.visibleName))
    }

    function updateVisibleName(id, name) {
        renameId = ""
        if (controller)
            controller.setVisibleName(idText(id), name)
    }

    function rename() {
        if (size === 1)
            renameId = idText(ids[0])
    }

    function bookmark() {
        controller.togglePinned(ids.map(idText))
        if (entryModel && (entryModel.filter & 16))
            clear()
    }

    function shareSelected(pages) {
        if (!hasSelection && currentEntryId !== "")
            add(currentEntryId)
        const documents = ids.map(id => library ? library.entryForId(id) : null)
                             .filter(entry => entry && entry.type === 1)
        clear()
        if (!shareService)
            return
        for (const document of documents) {
            if (!document.lockedByPassword) {
                shareService.share(document, pages)
            } else if (passwordPrompt) {
                passwordPrompt.ask(qsTr("Enter password to share\n%1").arg(document.visibleName),
                                   qsTr("Share"), password => shareService.share(document, pages, password))
            }
        }
    }

    function deleteSelected() { controller.deleteEntries(ids.map(idText)); clear() }
    function trashSelected() { controller.moveEntriesToTrash(ids.map(idText)); clear() }
    function restoreSelected() { controller.restoreEntriesFromTrash(ids.map(idText)); clear() }
}
