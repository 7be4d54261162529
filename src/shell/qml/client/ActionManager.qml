import QtQuick
import QtQuick.Controls
import client

// Every command of the menus, context menus and shortcuts as one named action. What an action
// says and does comes from the view that handles actions now (the item with the focus, or
// its first parent with a `handleAction`); this object is the last one asked and gives the
// library's meaning of each action. The root window binds the state below.
Item {
    id: root

    // Bound by the window.
    property bool active: true
    property bool viewing: false
    property bool viewingPdfPage: false
    property bool screenShareOn: false
    property bool searchViewVisible: false
    property bool confirmDeleteVisible: false
    property bool canEditDocuments: false
    property bool loggedIn: false
    // The library's document selection (ids, size, includesFolders, includesExporting,
    // includesDownloading, hasStash).
    property var selection: null
    property int selectedPasswordProtectedCount: 0
    // The entry ids of the entry and collection models together.
    property var entryIds: []
    property bool isDocuments: true
    property bool isMyFiles: true
    property bool isTrash: false
    property bool isNotebooksFilter: false
    property bool movePanelVisible: false
    property bool pageMoveRunning: false
    // Something was copied or cut; a cut into the folder it came from is no paste.
    property bool somethingCopied: false
    property bool cutFromCurrentFolder: false
    property real gridZoom: 1
    // Document windows that are open, by entry id.
    property var documentWindows: ({})
    property var mainWindow: null
    property var activeWindow: mainWindow
    property var actionHandler: null
    property bool sparkleEnabled: false
    property bool canUpdateThroughSparkle: false
    property bool appStoresNudgeEnabled: false
    // The menu bar or one of its menus has the keyboard; the handler stays the one before.
    property bool heldByMenus: false

    readonly property int selectionSize: selection ? selection.size : 0
    readonly property bool selecting: active && selectionSize > 0 && !viewing
    readonly property bool selectionHasFolder: selection ? selection.includesFolders : false
    readonly property bool selectionBusy: selection
        ? selection.includesExporting || selection.includesDownloading : false
    readonly property bool selectionExporting: selection ? selection.includesExporting : false
    readonly property bool selectionDownloading: selection ? selection.includesDownloading : false

    readonly property bool canOpen: selecting && selectionSize === 1 && !selectionHasFolder
        && !documentWindows[String(selection.ids[0])] && !pageMoveRunning
    readonly property bool canCopy: selecting && !selectionHasFolder && !selectionBusy && isMyFiles
        && !movePanelVisible && !pageMoveRunning
    readonly property bool canMove: selecting && !selectionBusy && !movePanelVisible
        && !pageMoveRunning && isMyFiles
    readonly property bool canPasteCopied: active && somethingCopied && isMyFiles && !viewing
        && !pageMoveRunning && !cutFromCurrentFolder
    readonly property bool canRename: selecting && selectionSize === 1 && !selectionExporting
        && !isTrash
    readonly property bool canExport: (selecting && !selectionHasFolder && !selectionExporting
                                       && selectedPasswordProtectedCount <= 1 && !pageMoveRunning)
        || (viewing && !screenShareOn)
    readonly property bool canShare: selecting && !selectionHasFolder && !selectionBusy
        && selectedPasswordProtectedCount <= 1 && !isTrash
    readonly property bool canBookmark: selecting && !isTrash
    readonly property bool canTrash: selecting && !selectionDownloading && !isTrash
        && !pageMoveRunning
    readonly property bool canDelete: selecting && isTrash && !selectionBusy && !pageMoveRunning
    readonly property bool canRestore: selecting && isTrash
    readonly property bool canTag: active && !isTrash

    // For the window.
    signal exportFiles()
    signal importFiles()
    signal showAboutDialog()
    signal showAccountDialog()
    signal showCheckSyncDialog()
    signal showLegalInfoDialog()
    signal showLanguagePickerDialog()
    signal showSettings()
    signal zoomIn()
    signal zoomOut()
    signal resetZoom()
    signal tag()
    signal restartTutorial()
    signal exportAsQzBundle()
    // The library's operations on the selection, carried out by the window's controllers.
    signal openInWindow()
    signal copyEntries()
    signal cutEntries()
    signal pasteEntries()
    signal renameEntry()
    signal toggleFavorite()
    signal moveToTrash()
    signal restoreEntries()
    signal shareEntries()
    signal selectEntries(var ids)
    // Permanent deletion and emptying the trash ask first, with this title.
    signal confirmDeletion(string title)
    signal createNotebook()
    signal createFolder()
    signal createJotleaf()
    signal hideDocument()
    signal showLogoutConfirmation()
    signal showWhatsNew()
    signal showAppStoresNudge()
    signal checkForUpdates()
    signal joinScreenShare()
    signal openSupportPage()
    signal closeMainWindow()

    // The record of the handler that decides the action now: the handler's, else the first
    // of its parents that gives one, else the library's.
    function proxyFor(action) {
        for (let item = actionHandler; item; item = item.parent) {
            if (item === root || typeof item.handleAction !== "function")
                continue
            const record = item.handleAction(action)
            if (record)
                return record
        }
        return handleAction(action)
    }

    // The handler once the keyboard focus has moved to `item`: that item, unless it or one of
    // its parents keeps the actions with the handler before it (`blockFocusForActionHandler`),
    // as a search field over a page does, so that the page's actions stay on the page.
    function handlerAfterFocusMoved(item, previous) {
        if (heldByMenus)
            return previous
        for (let parent = item; parent; parent = parent.parent) {
            if (parent.blockFocusForActionHandler === true)
                return previous
        }
        return item
    }

    function toggleFullScreen() {
        const window = activeWindow || mainWindow
        if (!window)
            return
        if (window.visibility === Window.FullScreen)
            window.showNormal()
        else
            window.showFullScreen()
    }

    function close() {
        if (activeWindow && mainWindow && activeWindow !== mainWindow)
            activeWindow.close()
        else if (viewing)
            hideDocument()
        else
            closeMainWindow()
    }

    function handleAction(action) {
        switch (action) {
        case titleAction:
        case subheadingAction:
        case subheading2Action:
        case paragraphAction:
        case bulletpointAction:
        case numberedListAction:
        case checkboxAction:
        case boldAction:
        case italicAction:
        case hideTemplateAction:
            return { visible: false, enabled: false }
        case undoAction:
        case redoAction:
        case deleteSelectionAction:
        case pasteWithoutFormattingAction:
        case convertPageToTextAction:
        case convertSelectionToTextAction:
        case fitToWidthAction:
        case fitToHeightAction:
        case duplicateAction:
            return { enabled: false }
        case moveAction:
            // A panel of its own on mobile; cut and paste here.
            return { visible: false, enabled: false }
        case openWindowAction:
            return { enabled: canOpen, onTriggered: root.openInWindow }
        case exportAction:
            return { enabled: canExport, onTriggered: root.exportFiles }
        case exportQzBundleAction:
            return { enabled: canExport, onTriggered: root.exportAsQzBundle }
        case zoomInAction:
            return { enabled: active, onTriggered: root.zoomIn }
        case zoomOutAction:
            return { enabled: active, onTriggered: root.zoomOut }
        case zoomResetAction:
            return { enabled: active && gridZoom !== 1, onTriggered: root.resetZoom }
        case createNewAction: {
            // `shown`: offered where the library is, also while a dialog over the window
            // keeps it from being triggered (the bar's buttons stay in place under it).
            const shown = !selecting && (isMyFiles || isNotebooksFilter) && canEditDocuments
            return { text: qsTr("Create a new notebook"), shown: shown, enabled: active && shown,
                     onTriggered: root.createNotebook }
        }
        // The library's entries only while the library shows: a document over it that
        // leaves the key to the library would select what the person does not see.
        case selectAllAction:
            return { enabled: active && !viewing && !pageMoveRunning,
                     onTriggered: () => root.selectEntries(root.entryIds) }
        case deleteAction:
            if (isTrash) {
                return { text: qsTr("Delete"), enabled: canDelete,
                         onTriggered: () => root.confirmDeletion(selectionSize > 1
                                          ? qsTr("Delete items permanently?")
                                          : qsTr("Delete item permanently?")) }
            }
            return { text: qsTr("Delete"), enabled: canTrash, onTriggered: root.moveToTrash }
        case copyAction:
            return { enabled: canCopy, onTriggered: root.copyEntries }
        case cutAction:
            return { enabled: canMove, onTriggered: root.cutEntries }
        case pasteAction:
            return { enabled: canPasteCopied, onTriggered: root.pasteEntries }
        case renameAction:
            return { enabled: canRename, onTriggered: root.renameEntry }
        case bookmarkAction:
            return { enabled: canBookmark, onTriggered: root.toggleFavorite }
        case tagAction:
            return { enabled: canTag, onTriggered: root.tag }
        case fullScreenAction:
            return { text: mainWindow && mainWindow.visibility === Window.FullScreen
                           ? qsTr("Show normal") : qsTr("Show fullscreen"),
                     onTriggered: root.toggleFullScreen }
        case closeAction:
            return { onTriggered: root.close }
        case signOutAction:
            return { enabled: loggedIn,
                     onTriggered: () => { root.hideDocument(); root.showLogoutConfirmation() } }
        case checkForUpdatesAction:
            return { visible: sparkleEnabled, enabled: sparkleEnabled,
                     onTriggered: () => {
                         if (root.appStoresNudgeEnabled)
                             root.showAppStoresNudge()
                         else
                             root.checkForUpdates()
                     } }
        case importFilesAction: {
            const shown = !viewing && !selecting && !isTrash
            return { shown: shown, enabled: active && shown, onTriggered: root.importFiles }
        }
        case createCollectionAction: {
            const shown = !viewing && isMyFiles && (movePanelVisible || selectionSize === 0)
            return { shown: shown, enabled: active && shown, onTriggered: root.createFolder }
        }
        case createJotleafAction: {
            const shown = !viewing && !selecting && isMyFiles && canEditDocuments
            return { shown: shown, enabled: active && shown, onTriggered: root.createJotleaf }
        }
        case emptyTrashAction:
            return { enabled: isTrash && entryIds.length > 0,
                     onTriggered: () => {
                         root.selectEntries(root.entryIds)
                         root.confirmDeletion(qsTr("Empty trash?"))
                     } }
        case shareAction:
            return { enabled: canShare, onTriggered: root.shareEntries }
        case restoreAction:
            return { enabled: canRestore, onTriggered: root.restoreEntries }
        case joinScreenShareSession:
            return { enabled: !screenShareOn, onTriggered: root.joinScreenShare }
        case whatsNewAction:
            return { onTriggered: root.showWhatsNew }
        case openSupportPageAction:
            return { onTriggered: root.openSupportPage }
        case aboutAction:
            return { onTriggered: root.showAboutDialog }
        case accountAction:
            return { onTriggered: root.showAccountDialog }
        case checkSyncAction:
            return { onTriggered: root.showCheckSyncDialog }
        case legalInfoAction:
            return { onTriggered: root.showLegalInfoDialog }
        case languagePickerAction:
            return { onTriggered: root.showLanguagePickerDialog }
        case settingsAction:
            return { onTriggered: root.showSettings }
        case restartTutorialAction:
            return { enabled: canEditDocuments, onTriggered: root.restartTutorial }
        }
        return null
    }

    property alias copyAction: copyAction
    property alias cutAction: cutAction
    property alias moveAction: moveAction
    property alias pasteAction: pasteAction
    property alias pasteWithoutFormattingAction: pasteWithoutFormattingAction
    property alias undoAction: undoAction
    property alias redoAction: redoAction
    property alias titleAction: titleAction
    property alias subheadingAction: subheadingAction
    property alias subheading2Action: subheading2Action
    property alias paragraphAction: paragraphAction
    property alias bulletpointAction: bulletpointAction
    property alias numberedListAction: numberedListAction
    property alias checkboxAction: checkboxAction
    property alias boldAction: boldAction
    property alias italicAction: italicAction
    property alias zoomInAction: zoomInAction
    property alias zoomOutAction: zoomOutAction
    property alias zoomResetAction: zoomResetAction
    property alias exportAction: exportAction
    property alias exportQzBundleAction: exportQzBundleAction
    property alias deleteAction: deleteAction
    property alias deleteSelectionAction: deleteSelectionAction
    property alias closeAction: closeAction
    property alias importFilesAction: importFilesAction
    property alias createCollectionAction: createCollectionAction
    property alias createJotleafAction: createJotleafAction
    property alias createNewAction: createNewAction
    property alias selectAllAction: selectAllAction
    property alias fullScreenAction: fullScreenAction
    property alias tagAction: tagAction
    property alias openWindowAction: openWindowAction
    property alias bookmarkAction: bookmarkAction
    property alias renameAction: renameAction
    property alias fitToWidthAction: fitToWidthAction
    property alias fitToHeightAction: fitToHeightAction
    property alias convertPageToTextAction: convertPageToTextAction
    property alias convertSelectionToTextAction: convertSelectionToTextAction
    property alias restoreAction: restoreAction
    property alias duplicateAction: duplicateAction
    property alias signOutAction: signOutAction
    property alias openSupportPageAction: openSupportPageAction
    property alias joinScreenShareSession: joinScreenShareSession
    property alias restartTutorialAction: restartTutorialAction
    property alias checkForUpdatesAction: checkForUpdatesAction
    property alias aboutAction: aboutAction
    property alias accountAction: accountAction
    property alias checkSyncAction: checkSyncAction
    property alias legalInfoAction: legalInfoAction
    property alias languagePickerAction: languagePickerAction
    property alias whatsNewAction: whatsNewAction
    property alias hideTemplateAction: hideTemplateAction
    property alias emptyTrashAction: emptyTrashAction
    property alias shareAction: shareAction
    property alias settingsAction: settingsAction
    property alias scanDocumentAction: scanDocumentAction

    ProxyAction { id: copyAction; objectName: "copyAction"; manager: root; defaultText: qsTr("Copy"); shortcut: StandardKey.Copy }
    ProxyAction { id: cutAction; objectName: "cutAction"; manager: root; defaultText: qsTr("Cut"); shortcut: StandardKey.Cut }
    ProxyAction { id: moveAction; objectName: "moveAction"; manager: root; defaultText: qsTr("Move"); shortcut: "Ctrl+Shift+M" }
    ProxyAction { id: pasteAction; objectName: "pasteAction"; manager: root; defaultText: qsTr("Paste"); shortcut: StandardKey.Paste }
    ProxyAction { id: pasteWithoutFormattingAction; objectName: "pasteWithoutFormattingAction"; manager: root; defaultText: qsTr("Paste without formatting"); shortcut: "Ctrl+Shift+V" }
    ProxyAction { id: undoAction; objectName: "undoAction"; manager: root; defaultText: qsTr("Undo"); shortcut: StandardKey.Undo }
    ProxyAction { id: redoAction; objectName: "redoAction"; manager: root; defaultText: qsTr("Redo"); shortcut: StandardKey.Redo }
    ProxyAction { id: titleAction; objectName: "titleAction"; manager: root; defaultText: qsTr("Title"); checkable: true; shortcut: "Ctrl+1" }
    ProxyAction { id: subheadingAction; objectName: "subheadingAction"; manager: root; defaultText: qsTr("Subheading"); checkable: true; shortcut: "Ctrl+2" }
    ProxyAction { id: subheading2Action; objectName: "subheading2Action"; manager: root; defaultText: qsTr("Subheading 2"); checkable: true; shortcut: "Ctrl+3" }
    ProxyAction { id: paragraphAction; objectName: "paragraphAction"; manager: root; defaultText: qsTr("Body text"); checkable: true; shortcut: "Ctrl+4" }
    ProxyAction { id: bulletpointAction; objectName: "bulletpointAction"; manager: root; defaultText: qsTr("Bullet points"); checkable: true; shortcut: "Ctrl+5" }
    ProxyAction { id: numberedListAction; objectName: "numberedListAction"; manager: root; defaultText: qsTr("Numbered list"); checkable: true; shortcut: "Ctrl+6" }
    ProxyAction { id: checkboxAction; objectName: "checkboxAction"; manager: root; defaultText: qsTr("Checkboxes"); checkable: true; shortcut: "Ctrl+7" }
    ProxyAction { id: boldAction; objectName: "boldAction"; manager: root; defaultText: qsTr("Bold"); checkable: true; shortcut: "Ctrl+B" }
    ProxyAction { id: italicAction; objectName: "italicAction"; manager: root; defaultText: qsTr("Italic"); checkable: true; shortcut: "Ctrl+I" }
    ProxyAction { id: zoomInAction; objectName: "zoomInAction"; manager: root; defaultText: qsTr("Zoom in"); shortcut: StandardKey.ZoomIn }
    ProxyAction { id: zoomOutAction; objectName: "zoomOutAction"; manager: root; defaultText: qsTr("Zoom out"); shortcut: StandardKey.ZoomOut }
    ProxyAction { id: zoomResetAction; objectName: "zoomResetAction"; manager: root; defaultText: qsTr("Reset zoom"); shortcut: "Ctrl+0" }
    ProxyAction { id: exportAction; objectName: "exportAction"; manager: root; defaultText: qsTr("Export..."); shortcut: "Ctrl+E" }
    ProxyAction { id: exportQzBundleAction; objectName: "exportQzBundleAction"; manager: root; defaultText: qsTr("Export as qZ file"); shortcut: "Ctrl+Shift+E" }
    ProxyAction { id: deleteAction; objectName: "deleteAction"; manager: root; shortcut: StandardKey.Delete }
    ProxyAction { id: deleteSelectionAction; objectName: "deleteSelectionAction"; manager: root; defaultText: qsTr("Delete") }
    ProxyAction { id: closeAction; objectName: "closeAction"; manager: root; defaultText: qsTr("Close"); shortcut: StandardKey.Close }
    ProxyAction { id: importFilesAction; objectName: "importFilesAction"; manager: root; defaultText: qsTr("Import"); shortcut: "Ctrl+I" }
    ProxyAction { id: createCollectionAction; objectName: "createCollectionAction"; manager: root; defaultText: qsTr("Create a new folder"); shortcut: "Ctrl+Shift+N" }
    ProxyAction { id: createJotleafAction; objectName: "createJotleafAction"; manager: root; defaultText: qsTr("Add jotleafs"); shortcut: "Ctrl+O" }
    ProxyAction { id: createNewAction; objectName: "createNewAction"; manager: root; shortcut: StandardKey.New }
    ProxyAction { id: selectAllAction; objectName: "selectAllAction"; manager: root; defaultText: qsTr("Select all"); shortcut: StandardKey.SelectAll }
    ProxyAction { id: fullScreenAction; objectName: "fullScreenAction"; manager: root; shortcut: StandardKey.FullScreen }
    ProxyAction { id: tagAction; objectName: "tagAction"; manager: root; defaultText: qsTr("Tag") }
    ProxyAction { id: openWindowAction; objectName: "openWindowAction"; manager: root; defaultText: qsTr("Open in a new window") }
    ProxyAction { id: bookmarkAction; objectName: "bookmarkAction"; manager: root; defaultText: qsTr("Favorite") }
    ProxyAction { id: renameAction; objectName: "renameAction"; manager: root; defaultText: qsTr("Rename") }
    // Beside "Ctrl+0", the other key that sets the page's zoom; "Ctrl+1" to "Ctrl+7" style
    // the page's text.
    ProxyAction { id: fitToWidthAction; objectName: "fitToWidthAction"; manager: root; defaultText: qsTr("Fit to width"); shortcut: "Ctrl+8" }
    ProxyAction { id: fitToHeightAction; objectName: "fitToHeightAction"; manager: root; defaultText: qsTr("Fit to height"); shortcut: "Ctrl+9" }
    ProxyAction { id: convertPageToTextAction; objectName: "convertPageToTextAction"; manager: root; defaultText: qsTr("Convert to text") }
    ProxyAction { id: convertSelectionToTextAction; objectName: "convertSelectionToTextAction"; manager: root; defaultText: qsTr("Convert to text") }
    ProxyAction { id: restoreAction; objectName: "restoreAction"; manager: root; defaultText: qsTr("Restore") }
    ProxyAction { id: duplicateAction; objectName: "duplicateAction"; manager: root; defaultText: qsTr("Duplicate") }
    ProxyAction { id: signOutAction; objectName: "signOutAction"; manager: root; defaultText: qsTr("Log out") }
    ProxyAction { id: openSupportPageAction; objectName: "openSupportPageAction"; manager: root; defaultText: qsTr("FAQ and support") }
    ProxyAction { id: joinScreenShareSession; objectName: "joinScreenShareSession"; manager: root; defaultText: qsTr("Join active Screen Share session") }
    ProxyAction { id: restartTutorialAction; objectName: "restartTutorialAction"; manager: root; defaultText: qsTr("Restart the tutorial") }
    ProxyAction { id: checkForUpdatesAction; objectName: "checkForUpdatesAction"; manager: root; defaultText: qsTr("Check for updates") }
    ProxyAction { id: aboutAction; objectName: "aboutAction"; manager: root; defaultText: qsTr("About") }
    ProxyAction { id: accountAction; objectName: "accountAction"; manager: root; defaultText: qsTr("Account") }
    ProxyAction { id: checkSyncAction; objectName: "checkSyncAction"; manager: root }
    ProxyAction { id: legalInfoAction; objectName: "legalInfoAction"; manager: root }
    ProxyAction { id: languagePickerAction; objectName: "languagePickerAction"; manager: root }
    ProxyAction { id: whatsNewAction; objectName: "whatsNewAction"; manager: root; defaultText: qsTr("What's new") }
    ProxyAction { id: hideTemplateAction; objectName: "hideTemplateAction"; manager: root }
    ProxyAction { id: emptyTrashAction; objectName: "emptyTrashAction"; manager: root; defaultText: qsTr("Empty") }
    ProxyAction { id: shareAction; objectName: "shareAction"; manager: root; defaultText: qsTr("Share") }
    ProxyAction { id: settingsAction; objectName: "settingsAction"; manager: root; defaultText: qsTr("Settings") }
    ProxyAction { id: scanDocumentAction; objectName: "scanDocumentAction"; manager: root }

    // The platform's redo key is Ctrl+Shift+Z here; Ctrl+Y redoes as well, as it does on
    // Windows.
    Shortcut {
        sequence: "Ctrl+Y"
        enabled: Qt.platform.os !== "osx" && redoAction.enabled
        onActivated: redoAction.trigger()
    }

    // The second key of deleting a selection.
    Shortcut {
        sequences: [StandardKey.Delete, "Backspace"]
        enabled: deleteSelectionAction.enabled
        onActivated: deleteSelectionAction.trigger()
    }
}
