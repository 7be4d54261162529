import QtQuick
import QtQuick.Controls
import QtQuick.Window
import ark.controls 1.0 as Ark
import common 1.0
import com.corvantine 1.0
import client
import pefm.libs.library 1.0 as LibraryModule

// The program's main window: the library's navigator, the document view, the login wizard
// while no account is connected, the dialogs and the bottom bars. Its size is kept in the
// platform helpers' settings and comes back at the next start.
ApplicationWindow {
    id: mainWindow

    readonly property bool squishEnabled: PlatformHelpers.hasEnvironmentVariable("DESKTOP_SQUISH_APP_NAME")
    property real gridZoomFactor: Settings.gridViewZoomFactor
    property bool listMode: false
    // The entry shown in the document view.
    property var currentEntry: null
    // The window with the focus: this one or a document's own window.
    property var activeAppWindow: mainWindow
    readonly property bool canEdit: UserInfo.featureToggles.clientEdit
    readonly property alias actions: actionManager
    // Flips every second; blinking indicators bind to it.
    property bool blinkVisible: true
    // The item that decides the window's actions: the one with the keyboard focus, unless it
    // or a parent wants the actions to stay with the item before it (`blockFocusForActionHandler`),
    // or the focus went into the menu bar or one of its menus.
    property var actionHandler: null
    readonly property bool anyDialogBlocksActions: exportDialog.visible || aboutDialog.visible
                                                   || namingDialog.visible || settingsDialog.visible
                                                   || logoutConfirmation.visible || loginWizard.visible

    title: squishEnabled || !documentViewVisible || !documentView.document
           ? qsTr("Corvantine")
           : qsTr("Corvantine - %1").arg(documentView.document.visibleName)
    visible: true
    minimumWidth: 840 * Values.scale
    minimumHeight: 800 * Values.scale
    width: PlatformHelpers.getValue(PlatformHelpers.WindowWidth, 1270)
    height: PlatformHelpers.getValue(PlatformHelpers.WindowHeight, 875)
    flags: squishEnabled ? (Qt.Window | Qt.FramelessWindowHint) : Qt.Window
    color: "white"

    onWidthChanged: PlatformHelpers.setValue(PlatformHelpers.WindowWidth, width)
    onHeightChanged: PlatformHelpers.setValue(PlatformHelpers.WindowHeight, height)
    onActiveChanged: if (active) activeAppWindow = mainWindow

    // The logout confirmation's entry point for the menus.
    function requestLogout() {
        logoutConfirmation.dialog().open()
    }

    // Opens a document unless it cannot be shown: a load error is reported instead (a
    // possibly unstable document opens all the same), and a password-locked document asks
    // for its password first. `openOperation` gets the document once it may open.
    function requestOpenDocument(document, openOperation) {
        if (!document)
            return
        if (document.loadError && document.loadErrorType !== DocumentIO.PotentiallyUnstable) {
            if (document.loadErrorType === DocumentIO.UnsupportedFormatVersion) {
                unsupportedVersionDialog.dialog().open()
            } else {
                const unableToView = unableToViewDialog.dialog()
                unableToView.description = document.loadErrorDescription
                unableToView.open()
            }
            return
        }
        if (document.lockedByPassword) {
            passwordDialog.dialog().ask(document, openOperation)
            return
        }
        openOperation(document)
    }

    function updateActionHandler() {
        actionHandler = actionManager.handlerAfterFocusMoved(
            activeAppWindow ? activeAppWindow.activeFocusItem : null, actionHandler)
    }
    onActiveAppWindowChanged: updateActionHandler()
    Connections {
        target: mainWindow.activeAppWindow
        function onActiveFocusItemChanged() { mainWindow.updateActionHandler() }
    }

    // The window a document has of its own, if it has one.
    function documentWindowOf(entry) {
        return entry ? actionManager.documentWindows[String(entry.id)] || null : null
    }

    // An entry chosen in the navigator: a document opens in the document view, or, when it
    // already has a window of its own, that window comes to the front.
    function openEntry(entry, page) {
        if (!entry)
            return
        if (navigator && navigator.search.visible)
            navigator.search.hide()
        const ownWindow = documentWindowOf(entry)
        if (ownWindow) {
            ownWindow.raise()
            ownWindow.requestActivate()
            return
        }
        if (entry.isExporting) {
            bottomNotification.show(qsTr("Unable to open document while it is being exported"),
                                    Values.popupTimeout)
            return
        }
        requestOpenDocument(entry, document => showDocument(document, page))
    }

    function endLibrarySelection() {
        if (navigator)
            navigator.selection.clear()
        else
            LibraryModule.DocumentSelection.clear()
    }

    function showDocument(document, page) {
        // The click that opened it selected it; kept, the library would come back in
        // selection mode with its actions where the person last saw the folder's.
        endLibrarySelection()
        currentEntry = document
        document.markOpened()
        document.updateLastOpened()
        documentViewLoader.active = true
        documentViewLoader.item.open(document, page)
    }

    function hideDocument() {
        if (documentView)
            documentView.close()
        currentEntry = null
    }

    function openDocumentInWindow(document) {
        if (!document) {
            console.warn("openDocumentInWindow: No document set")
            return
        }
        requestOpenDocument(document, opened => {
            const key = String(opened.id)
            const existing = documentWindowOf(opened)
            if (existing) {
                existing.raise()
                existing.requestActivate()
                return
            }
            opened.updateLastOpened()
            const window = Qt.createComponent("DocumentWindow.qml").createObject(null, { document: opened })
            const windows = Object.assign({}, actionManager.documentWindows)
            windows[key] = window
            actionManager.documentWindows = windows
            LibraryModule.DocumentSelection.clear()
        })
    }

    function forgetDocumentWindow(window) {
        const windows = Object.assign({}, actionManager.documentWindows)
        for (const key in windows) {
            if (windows[key] === window)
                delete windows[key]
        }
        actionManager.documentWindows = windows
        if (activeAppWindow === window)
            activeAppWindow = mainWindow
    }

    menuBar: DesktopMenuBar {
        id: desktopMenuBar
        objectName: "menuBar"
        actions: actionManager
        enabled: !(settingsDialog.item && settingsDialog.item.recoveryPopupVisible)
        userName: UserInfo.name
        userEmail: Authentication.loggedIn ? UserInfo.email : ""
    }

    // The pages of a pending cut or copy from a page grid, in whichever window; a paste in a
    // page grid puts them into the document it shows. They follow their pages through the
    // document's changes by their ids.
    PageSelection {
        id: movePageSelection

        // The pages leave their document when they are pasted, instead of being copied.
        property bool cut: false

        library: LibraryModule.Library
        removeDuplicates: true
    }

    ActionManager {
        id: actionManager

        objectName: "actionManager"
        mainWindow: mainWindow
        activeWindow: mainWindow.activeAppWindow
        actionHandler: mainWindow.actionHandler
        heldByMenus: desktopMenuBar.holdsKeyboard
        active: !mainWindow.anyDialogBlocksActions
        viewing: mainWindow.documentViewVisible && !mainWindow.documentView.pageOverviewVisible
                 && !logoutConfirmation.visible
        // Until the navigator is made, what a new one would say.
        searchViewVisible: !!mainWindow.navigator && mainWindow.navigator.search.visible
        confirmDeleteVisible: !!mainWindow.navigator && mainWindow.navigator.confirmDeleteVisible
        canEditDocuments: mainWindow.canEdit
        loggedIn: Authentication.loggedIn
        selection: actionSelection
        somethingCopied: !!mainWindow.navigator && mainWindow.navigator.selection.copyData !== null
        cutFromCurrentFolder: {
            const navigator = mainWindow.navigator
            return !!navigator && navigator.selection.isCut
                   && String(navigator.selection.copyData.parentId)
                      === String(navigator.entryModel.currentDirectoryId)
        }
        sparkleEnabled: PlatformApp.sparkleEnabled
        canUpdateThroughSparkle: PlatformApp.canUpdateThroughSparkle
        appStoresNudgeEnabled: appStoresNudge.nudgeEnabled
        entryIds: {
            const navigator = mainWindow.navigator
            return navigator ? navigator.collectionModel.entryIds.concat(navigator.entryModel.entryIds)
                             : []
        }
        isDocuments: !mainWindow.navigator
                     || mainWindow.navigator.entryModel.filter === LibraryView.Documents
        // Anywhere in the tree under "My files", not only at its top: a cut from one folder
        // is pasted into another.
        isMyFiles: isDocuments && (!mainWindow.navigator
                                   || String(mainWindow.navigator.entryModel.rootDirectoryId) === "")
        isTrash: !!mainWindow.navigator && mainWindow.navigator.inTrash
        gridZoom: mainWindow.gridZoomFactor

        // The grid's zoom is the library's; a page keeps its own.
        onZoomIn: if (!viewing) mainWindow.gridZoomFactor += 1
        onZoomOut: if (!viewing) mainWindow.gridZoomFactor -= 1
        onResetZoom: if (!viewing) mainWindow.gridZoomFactor = 1
        onImportFiles: {
            const importing = importDialog.dialog()
            importing.parentId = mainWindow.libraryNavigator().entryModel.currentDirectoryId
            importing.open()
        }
        // While a document is viewed, the export is of it: the library's selection may be
        // empty or another's by then.
        onExportFiles: exportDialog.dialog().openFor(mainWindow.exportedIds(viewing))
        onExportAsQzBundle: exportDialog.dialog().openFor(mainWindow.exportedIds(viewing),
                                                          PlatformHelpers.ExportQzBundle)
        onShowAboutDialog: aboutDialog.dialog().open()
        onShowWhatsNew: whatsNewDialog.open()
        onShowAppStoresNudge: appStoresNudge.open()
        // The system's package manager updates this build: the window says so rather than
        // nothing at all.
        onCheckForUpdates: {
            if (PlatformApp.canUpdateThroughSparkle)
                PlatformApp.checkForUpdate()
            bottomNotification.show(
                qsTr("Corvantine is kept up to date by your system's package manager."), 10000)
        }
        onCreateNotebook: namingDialog.dialog().ask(
            NamingDialog.Notebook, mainWindow.libraryNavigator().entryModel.currentDirectoryId)
        onCreateFolder: namingDialog.dialog().ask(
            NamingDialog.Folder, mainWindow.libraryNavigator().entryModel.currentDirectoryId)
        onCopyEntries: mainWindow.libraryNavigator().selection.copy()
        onCutEntries: mainWindow.libraryNavigator().selection.cut()
        onPasteEntries: mainWindow.libraryNavigator().selection.paste()
        onRenameEntry: mainWindow.libraryNavigator().selection.rename()
        onToggleFavorite: mainWindow.libraryNavigator().selection.bookmark()
        onRestoreEntries: mainWindow.libraryNavigator().selection.restoreSelected()
        onTag: mainWindow.libraryNavigator().tagRequested()
        onConfirmDeletion: mainWindow.libraryNavigator().confirmDeleteVisible = true
        onOpenInWindow: {
            const ids = actionSelection.ids
            mainWindow.openDocumentInWindow(ids.length === 1
                                            ? LibraryModule.Library.entryForId(ids[0]) : null)
        }
        onHideDocument: mainWindow.hideDocument()
        onShowLogoutConfirmation: mainWindow.requestLogout()
        onShowSettings: settingsDialog.dialog().open()
        onSelectEntries: ids => mainWindow.libraryNavigator().selection.replace(ids)
        onMoveToTrash: mainWindow.libraryNavigator().selection.trashSelected()
        onCloseMainWindow: mainWindow.close()
        onJoinScreenShare: ScreenShareClient.joinActiveRoom()
        screenShareOn: ScreenShareClient.active
    }

    ScreenShareSessions {
        id: screenShareSessions
    }

    // The library selection as the window's actions judge it.
    QtObject {
        id: actionSelection

        readonly property var ids: LibraryModule.DocumentSelection.ids
        readonly property int size: ids.length
        readonly property bool includesFolders: LibraryModule.DocumentSelection.includesFolders
        readonly property bool includesExporting: LibraryModule.DocumentSelection.includesExporting
        readonly property bool includesDownloading: LibraryModule.DocumentSelection.includesDownloading
    }

    ShareNative {
        id: shareNative
    }

    // The navigator is made the first time it is to show, or an action needs it: a first start
    // shows the login wizard alone. It stays from then on, with the library's views in it.
    readonly property var navigator: navigatorLoader.item
    readonly property bool navigatorWanted: !loginWizard.visible && !documentViewVisible
    onNavigatorWantedChanged: if (navigatorWanted && navigatorLoader.windowMade) showNavigator()
    Component.onCompleted: {
        navigatorLoader.windowMade = true
        // Shown in the first frame, it is made visible, as it always was then.
        if (navigatorWanted) {
            navigatorLoader.shown = true
            navigatorLoader.active = true
        }
    }

    function exportedIds(viewing) {
        return viewing && documentView && documentView.document
            ? [String(documentView.document.id)] : actionSelection.ids
    }

    function libraryNavigator() {
        navigatorLoader.active = true
        return navigatorLoader.item
    }
    // Made later, it is made hidden and then shown, as the one made at the start was when the
    // login wizard went: its grid takes the keyboard, and the nudge is due.
    function showNavigator() {
        libraryNavigator()
        navigatorLoader.shown = true
    }

    Loader {
        id: navigatorLoader

        property bool windowMade: false
        property bool shown: false

        anchors.fill: parent
        active: false
        source: "MainNavigator.qml"
    }

    // Made when the first document opens in the window.
    readonly property var documentView: documentViewLoader.item
    readonly property bool documentViewVisible: documentView !== null && documentView.visible

    Loader {
        id: documentViewLoader

        anchors.fill: parent
        active: false
        source: "MainDocumentView.qml"
    }

    // A document deleted while it is shown goes with its view.
    Connections {
        target: LibraryModule.Library
        function onEntriesDeleted(ids) {
            if (!mainWindow.currentEntry)
                return
            const shown = String(mainWindow.currentEntry.id)
            if (ids.some(id => String(id) === shown))
                mainWindow.hideDocument()
        }
    }

    LazyDialog {
        id: unsupportedVersionDialog
        host: mainWindow.contentItem
        dialogComponent: Component {
            Dialog {
                id: unsupportedVersionPopup

                objectName: "unsupportedVersionDialog"
                anchors.centerIn: parent
                modal: true
                title: qsTr("Update software to view")
                standardButtons: Dialog.Ok
                Label {
                    text: qsTr("This document is not supported by your current software version.\nPlease check for updates")
                    wrapMode: Text.WordWrap
                    width: 420 * Values.scale * 2
                }
            }
        }
    }

    LazyDialog {
        id: unableToViewDialog
        host: mainWindow.contentItem
        dialogComponent: Component {
            Dialog {
                id: unableToViewPopup

                property string description

                objectName: "unableToViewDialog"
                anchors.centerIn: parent
                modal: true
                title: qsTr("Unable to view")
                standardButtons: Dialog.Ok
                Label {
                    text: unableToViewPopup.description
                    wrapMode: Text.WordWrap
                    width: 420 * Values.scale * 2
                }
            }
        }
    }

    LazyDialog {
        id: passwordDialog
        host: mainWindow.contentItem
        dialogComponent: Component {
            Dialog {
                id: passwordPopup

                property var document: null
                property var openOperation: null
                // The last password given was refused: the prompt says so.
                property bool refused: false

                function ask(document, openOperation, refused) {
                    passwordPopup.document = document
                    passwordPopup.openOperation = openOperation
                    passwordPopup.refused = refused === true
                    passwordField.text = ""
                    open()
                    passwordField.forceActiveFocus()
                }

                objectName: "passwordDialog"
                anchors.centerIn: parent
                modal: true
                // It holds the keyboard from the moment it shows: a password typed while the
                // card behind it had the keys would open that card and go onto its page.
                focus: true
                title: qsTr("Password")
                // Its buttons are told as the dialog's own: Qt tells of the row as a list of tabs.
                footer: DialogButtonBox {
                    standardButtons: DialogButtonBox.Ok | DialogButtonBox.Cancel
                    Accessible.ignored: true
                }
                Column {
                    spacing: Values.baseMargin
                    Label {
                        objectName: "passwordDialogText"
                        text: passwordPopup.refused
                            ? qsTr("The password is not correct. Try again.")
                            : qsTr("This document is protected by a password.")
                    }
                    TextField {
                        id: passwordField
                        objectName: "passwordField"
                        Accessible.name: qsTr("Password")
                        width: 420 * Values.scale * 2
                        echoMode: TextInput.Password
                        onAccepted: passwordPopup.accept()
                    }
                }
                // The document opens once the worker has opened its file with the password,
                // and asks again when the file refused it: opened before that, it would show
                // no pages.
                Connections {
                    id: unlocking

                    property var openOperation: null

                    function finish() {
                        const document = unlocking.target
                        const openOperation = unlocking.openOperation
                        unlocking.target = null
                        unlocking.openOperation = null
                        return { document: document, openOperation: openOperation }
                    }

                    target: null
                    ignoreUnknownSignals: true
                    function onLockedByPasswordChanged(locked) {
                        if (locked)
                            return
                        const waiting = unlocking.finish()
                        if (waiting.document && waiting.openOperation)
                            waiting.openOperation(waiting.document)
                    }
                    function onInvalidPassword() {
                        const waiting = unlocking.finish()
                        if (waiting.document && waiting.openOperation)
                            passwordPopup.ask(waiting.document, waiting.openOperation, true)
                    }
                }
                // Kept on the document for its exports later on.
                onAccepted: {
                    const document = passwordPopup.document
                    const openOperation = passwordPopup.openOperation
                    const password = passwordField.text
                    passwordPopup.document = null
                    passwordPopup.openOperation = null
                    passwordField.text = ""
                    if (!document || !openOperation)
                        return
                    unlocking.target = document
                    unlocking.openOperation = openOperation
                    if (!LibraryModule.LibraryController.unlockWithPassword(document.id, password))
                        unlocking.finish()
                }
                onRejected: {
                    passwordPopup.document = null
                    passwordPopup.openOperation = null
                    passwordField.text = ""
                }
            }
        }
    }

    LazyDialog {
        id: settingsDialog
        host: mainWindow.contentItem
        source: "SettingsDialog.qml"
    }

    LazyDialog {
        id: importDialog
        host: mainWindow.contentItem
        source: "ImportDialog.qml"
    }

    LazyDialog {
        id: exportDialog
        host: mainWindow.contentItem
        source: "ExportDialog.qml"
    }
    // An export started ends the selection, as the other actions on a selection do. The
    // keyboard goes back to the card it came from, drawn there: the bar's Export button that
    // had it is gone with the selection, and Return on it, hidden, exported again.
    Connections {
        target: exportDialog.item
        function onAccepted() { mainWindow.endLibrarySelection() }
        function onClosed() { Qt.callLater(mainWindow.libraryTakesKeyboard) }
    }
    function libraryTakesKeyboard() {
        if (navigator && navigator.visible && !navigator.search.visible)
            navigator.view.takeKeyboard()
    }

    LazyDialog {
        id: aboutDialog
        host: mainWindow.contentItem
        source: "AboutDialog.qml"
    }

    LazyDialog {
        id: namingDialog
        host: mainWindow.contentItem
        dialogComponent: Component {
            NamingDialog {
                onNotebookCreated: id => {
                    if (mainWindow.navigator)
                        mainWindow.navigator.view.showWhenListed(id)
                }
            }
        }
    }

    WhatsNewDialog {
        id: whatsNewDialog
    }

    LazyDialog {
        id: downgradeDialog
        host: mainWindow.contentItem
        source: "DowngradeDialog.qml"
    }

    AppStoresNudge {
        id: appStoresNudge
        Component.onCompleted: showIfDue()
    }

    Connections {
        target: LibraryModule.Library
        function onDowngradeDetected() { downgradeDialog.dialog().open() }
    }

    Connections {
        target: PlatformHelpers
        function onErrorMessage(message) { bottomNotification.show(message, Values.popupTimeout) }
    }

    // A refused or partly read import says which file and why; it stays as long as a failed
    // run's message, long enough to read a file's name.
    Connections {
        target: LibraryModule.DocumentImporter
        function onProblemReported(message) { bottomNotification.show(message, 10000) }
    }

    // A failed run's message stays longer than the library's own notices.
    Connections {
        target: typeof DocumentSync === "undefined" ? null : DocumentSync
        function onError(message) { bottomNotification.show(message, 10000) }
        // As long: an entry that came back names itself.
        function onNotice(message) { bottomNotification.show(message, 10000) }
    }

    // A date far off the cloud's: the message stays until the date is right or another one
    // takes its place. A start with a stored token may learn it before this window is made,
    // so the window looks once when it is complete as well.
    Connections {
        target: Authentication
        Component.onCompleted: onClockWrongChanged()
        function onClockWrongChanged() {
            const message = qsTr("The clock of this computer is wrong. Set its date and time.")
            if (Authentication.clockWrong)
                bottomNotification.show(message, 0)
            else if (bottomNotification.visible && bottomNotification.text === message)
                bottomNotification.visible = false
        }
    }

    Timer {
        interval: 1000
        repeat: true
        running: true
        onTriggered: mainWindow.blinkVisible = !mainWindow.blinkVisible
    }

    // The developers' inspector of the window's items; a shipped build never loads it, nor
    // reads its files.
    Loader {
        active: debugBuild
        source: "qrc:/qt/qml/client/iteminspector/ItemInspectorClient.qml"
        onLoaded: item.shortcut = "ctrl+shift+I"
    }

    LoginWizard {
        id: loginWizard

        objectName: "loginWizard"
        anchors.centerIn: parent
        visible: !Authentication.loggedIn
        onCodeEntered: code => {
            Authentication.legacyLogin(code)
            PlatformApp.login()
        }
    }

    LazyDialog {
        id: logoutConfirmation
        host: mainWindow.contentItem
        dialogComponent: Component {
            Dialog {
                id: logoutPopup

                objectName: "logoutConfirmation"
                anchors.centerIn: parent
                modal: true
                title: qsTr("Log out")
                // Its buttons are told as the dialog's own: Qt tells of the row as a list of tabs.
                footer: DialogButtonBox {
                    standardButtons: DialogButtonBox.Ok | DialogButtonBox.Cancel
                    Accessible.ignored: true
                }
                Label {
                    text: qsTr("Logging out removes the library from this computer. Documents that are not synced are lost.")
                    wrapMode: Text.WordWrap
                    width: 420 * Values.scale * 2
                }
                onAccepted: {
                    if (downgradeDialog.item)
                        downgradeDialog.item.close()
                    PlatformApp.logout()
                }
            }
        }
    }

    Connections {
        target: PlatformApp
        function onLibraryRemovalFailed(folder) {
            bottomNotification.show(qsTr("The library folder could not be removed: %1").arg(folder), 0)
        }
    }

    // Bottom bars leave the navigator's sidebar free.
    readonly property real bottomBarLeft: navigator && navigator.visible ? navigator.sidebarWidth : 0

    Rectangle {
        id: bottomNotification

        objectName: "bottomNotification"
        property alias text: notificationLabel.text

        // A timeout of 0 keeps the message until the next one.
        function show(message, timeout) {
            text = message
            visible = true
            if (timeout > 0) {
                hideTimer.interval = timeout
                hideTimer.restart()
            } else {
                hideTimer.stop()
            }
        }

        anchors.left: parent.left
        anchors.leftMargin: mainWindow.bottomBarLeft
        anchors.right: parent.right
        anchors.bottom: offlineBar.visible ? offlineBar.top : parent.bottom
        // A message wider than the bar's room (a file's whole name, a failure's reason) wraps
        // inside it, and the bar grows upwards to hold its lines. One that fits keeps the
        // label's own width and the bar's height, drawn as it always was.
        readonly property real room: width - 2 * Values.contentMargin
        readonly property bool wraps: notificationMetrics.advanceWidth > room
        height: wraps ? Math.max(Values.buttonHeight,
                                 notificationLabel.implicitHeight + 2 * Values.baseMargin)
                      : Values.buttonHeight
        visible: false
        color: "black"

        Label {
            id: notificationLabel
            anchors.centerIn: parent
            // Reset to undefined, the width would not follow a later message that wraps.
            width: bottomNotification.wraps ? bottomNotification.room : implicitWidth
            horizontalAlignment: bottomNotification.wraps ? Text.AlignHCenter : Text.AlignLeft
            // A name with no space in it breaks anywhere rather than run past the window.
            wrapMode: bottomNotification.wraps ? Text.WrapAtWordBoundaryOrAnywhere : Text.NoWrap
            color: "white"
            font.pixelSize: Values.fontSizeParagraph
        }
        // The message's width on one line, measured apart from the label, whose own width
        // follows whether it wraps.
        TextMetrics {
            id: notificationMetrics
            font: notificationLabel.font
            text: notificationLabel.text
        }
        Timer {
            id: hideTimer
            onTriggered: bottomNotification.visible = false
        }
    }

    // Shown while the network is unreachable.
    Rectangle {
        id: offlineBar

        objectName: "offlineBar"
        anchors.left: parent.left
        anchors.leftMargin: mainWindow.bottomBarLeft
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Values.buttonHeight
        visible: !LinkProvider.isOnline
        color: "black"

        Row {
            anchors.centerIn: parent
            spacing: Values.baseMargin

            Ark.Icon {
                anchors.verticalCenter: parent.verticalCenter
                source: "qrc:/ark/icons/cloud_x"
                color: "white"
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("No cloud connection")
                color: "white"
                font.pixelSize: Values.fontSizeParagraph
            }
        }
    }
}
