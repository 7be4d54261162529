import QtQuick
import pefm.libs.library 1.0 as LibraryModule

// The edits of a document's page overview: the pages picked there are cut, copied, pasted and
// deleted as page operations of the view, which Undo takes back.
Item {
    id: edits

    property var actions: null
    property bool editable: false
    property var document: null
    // The page shown, which a paste goes after when no page is picked.
    property int pageNumber: 0
    required property var pageSelection
    required property var pageGrid
    // The view's page operations (PageSteps).
    required property var steps

    // In the page overview the picked pages are the ones to cut, copy and delete, and a paste
    // puts the pages cut or copied after the last page picked, or after the page shown when
    // none is.
    function overviewAction(action) {
        const picked = pageSelection.pages.length > 0
        switch (action) {
        case actions.copyAction:
            return { enabled: editable && picked, onTriggered: () => holdPickedPages(false) }
        case actions.cutAction:
            return { enabled: editable && picked, onTriggered: () => holdPickedPages(true) }
        case actions.pasteAction:
            return { enabled: editable && !!document && !!pendingPages && pendingPages.count > 0,
                     onTriggered: pastePages }
        case actions.deleteSelectionAction:
            return { enabled: editable && picked, onTriggered: deletePickedPages }
        // The library's entries are not what the Delete key means here.
        case actions.deleteAction:
            return { enabled: false }
        }
        return null
    }

    // The pages cut or copied, for a paste here or in another document. The frames stay, so
    // that a paste goes after the last of them, until the next page picked starts a new pick.
    property var pendingPages: null
    function holdPickedPages(cut) {
        if (!pendingPages || !document)
            return
        pendingPages.documentId = document.id
        pendingPages.pageIds = pageSelection.pageIds
        pendingPages.cut = cut
        pageGrid.pickHeld = true
    }

    function pastePages() {
        if (!pendingPages || !document || pendingPages.count === 0)
            return
        const picked = pageSelection.pages
        const position = (picked.length > 0 ? picked[picked.length - 1] : pageNumber) + 1
        const source = String(pendingPages.documentId)
        // A copy: the list read is the selection's own, which the clear below empties.
        const pages = Array.from(pendingPages.pages)
        const target = String(document.id)
        if (!pendingPages.cut) {
            // Queued too, so that what it added is told apart from the changes before it.
            steps.whenPagesSettled(() => steps.runPageStep(done => LibraryModule.DocumentController.copyPages(
                                                   source, pages, target, position, done)))
            return
        }
        // Moved, the pages are no longer there to paste again.
        pendingPages.clear()
        // Moved here from another document, an undo sends them back there.
        const returnTo = source === target ? null
            : { documentId: source, position: Math.min.apply(null, pages) }
        steps.whenPagesSettled(() => steps.runPageStep(done => LibraryModule.DocumentController.movePages(
                                               source, pages, target, position, done), returnTo))
    }

    function deletePickedPages() {
        if (!document)
            return
        const documentId = String(document.id)
        const pages = Array.from(pageSelection.pages)
        pageGrid.pickAnchor = -1
        pageGrid.pickHeld = false
        steps.whenPagesSettled(() => steps.runPageStep(done => LibraryModule.DocumentController.deletePages(
                                               documentId, pages, done)))
    }
}
