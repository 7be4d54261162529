import QtQuick
import pefm.libs.library 1.0 as LibraryModule

// The page operations made in a document's view (pages added, pasted, moved, deleted), which
// Undo takes back in turn, and the page changes that wait for the controller's other tasks.
Item {
    id: steps

    property var document: null
    property int pageCount: 0
    // The page shown, by id and by number.
    property string pageId: ""
    property int pageNumber: 0
    property bool overviewVisible: false
    property var sceneController: null

    // The page to show after an operation, which the view goes to from the one it shows.
    signal standOn(int number)

    // The page operations made in this view, the newest last, each with what takes it back:
    // the pages it added and those it deleted (by id), the page order before a move, and the
    // page shown before it.
    property var pageSteps: []
    // Edited since the newest page operation, the page takes back its own edits first; with
    // none left, Undo goes on with the page operations.
    property bool pageEditedSinceStep: false
    readonly property bool pageStepFirst: pageSteps.length > 0 && !!document
        && (overviewVisible || !pageEditedSinceStep || !sceneController
            || !sceneController.sceneState.undoAvailable)
    function forgetPageSteps() {
        pageSteps = []
        pageEditedSinceStep = false
    }
    // A trigger that notes an edit of the page before it runs.
    function edited(trigger) {
        return () => {
            pageEditedSinceStep = true
            trigger()
        }
    }
    function pageIdList() {
        const ids = []
        for (let i = 0; i < pageCount; ++i)
            ids.push(document.idForPage(i))
        return ids
    }
    // Starts a page operation of the document shown, which calls `done` once it has
    // finished; the page list it leaves is compared with the one before. Returns whether the
    // operation started.
    function runPageStep(start, returnTo) {
        if (!document)
            return false
        const documentId = String(document.id)
        const before = pageIdList()
        const shownId = pageId
        return start(() => {
            if (!document || String(document.id) !== documentId)
                return
            const after = pageIdList()
            const had = new Set(before)
            const has = new Set(after)
            const added = after.filter(id => !had.has(id))
            const removed = before.filter(id => !has.has(id))
            const moved = added.length === 0 && removed.length === 0
                && after.join() !== before.join()
            if (added.length > 0 || removed.length > 0 || moved) {
                pageSteps = pageSteps.concat([{ documentId: documentId, added: added,
                                                removed: removed, order: moved ? before : [],
                                                returnTo: returnTo || null, shownId: shownId }])
                pageEditedSinceStep = false
            }
            standOnPage(has.has(shownId) ? shownId : "")
        })
    }
    // The step leaves the history once its undo has started; refused, it stays.
    function undoPageStep() {
        const step = pageSteps[pageSteps.length - 1]
        if (!step)
            return
        whenPagesSettled(() => {
            if (pageSteps.indexOf(step) >= 0 && document
                && String(document.id) === step.documentId && takeBackPageStep(step))
                pageSteps = pageSteps.filter(other => other !== step)
        })
    }
    function takeBackPageStep(step) {
        const controller = LibraryModule.DocumentController
        const id = step.documentId
        const numbers = ids => ids.map(page => document.pageForId(page)).filter(n => n >= 0)
        const done = () => standOnPage(step.shownId)
        if (step.removed.length > 0 || step.order.length > 0) {
            // The blank page that stood in for pages all deleted goes once they are back.
            return controller.restorePages(id, step.removed, step.order, () => {
                if (step.added.length === 0)
                    done()
                else
                    whenPagesSettled(() => controller.deletePages(id, numbers(step.added), done))
            })
        }
        if (step.returnTo)
            return controller.movePages(id, numbers(step.added), step.returnTo.documentId,
                                        step.returnTo.position, done)
        return controller.deletePages(id, numbers(step.added), done)
    }
    // After a page operation: the page named when it is still there, else the page the
    // operation left as the one opened last, which is always one of the document's.
    function standOnPage(shownId) {
        if (!document || pageCount === 0)
            return
        const kept = shownId ? document.pageForId(shownId) : -1
        const number = kept >= 0 ? kept
            : Math.max(0, Math.min(document.lastOpenedPage, pageCount - 1))
        if (number !== pageNumber)
            standOn(number)
        LibraryModule.LibraryController.setLastOpenedPage(document.id, number)
    }

    // The controller moves and deletes pages only once its other page changes have ended (a
    // copy or an added page a moment before): the changes wait for them, in their order,
    // instead of being lost. One that starts a task holds back those after it.
    property var waitingPageChanges: []
    function whenPagesSettled(change) {
        waitingPageChanges = waitingPageChanges.concat([change])
        runWaitingPageChanges()
    }
    function runWaitingPageChanges() {
        while (!LibraryModule.DocumentController.isRunningTasks && waitingPageChanges.length > 0) {
            const next = waitingPageChanges[0]
            waitingPageChanges = waitingPageChanges.slice(1)
            next()
        }
    }
    Connections {
        target: LibraryModule.DocumentController
        function onIsRunningTasksChanged() { steps.runWaitingPageChanges() }
    }
}
