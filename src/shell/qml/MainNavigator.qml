import QtQuick
import client.desktop.navigator
import com.corvantine 1.0
import pefm.libs.library 1.0 as LibraryModule

// The main window's navigator. The window loads it by name the first time it is to show, so
// that neither its types nor its views are made for a first frame that shows only the login
// wizard; loaded in the window's context, it binds the window's ids as it did when it was
// declared there.
Navigator {
    objectName: "navigator"
    // Modal dialogs dim it rather than hide it; the delete confirmation is part of it.
    visible: navigatorLoader.shown && mainWindow.navigatorWanted
    actions: actionManager
    importer: LibraryModule.DocumentImporter
    documentController: LibraryModule.DocumentController
    shareService: shareNative
    passwordPrompt: PasswordPrompt {}
    currentDocument: mainWindow.documentView ? mainWindow.documentView.document : null
    pageSelection: mainWindow.documentView ? mainWindow.documentView.pageSelection : null
    documentViewVisible: mainWindow.documentViewVisible
    library: LibraryModule.Library
    documentSelection: LibraryModule.DocumentSelection
    controller: LibraryModule.LibraryController
    notification: bottomNotification
    listMode: mainWindow.listMode
    gridZoomFactor: mainWindow.gridZoomFactor
    // A page opened for typing (a jotleaf page) opens like any other: the page view takes
    // the keyboard when it shows, and typed keys become the page's text.
    onOpenDocument: (entry, page, textMode) => mainWindow.openEntry(entry, page)
    onOpenWindowRequested: entry => mainWindow.openDocumentInWindow(entry)
    onExportRequested: ids => exportDialog.dialog().openFor(ids)
    onSettingsHideRequested: if (settingsDialog.item) settingsDialog.item.close()
    onDocumentHideRequested: mainWindow.hideDocument()
    onVisibleChanged: if (visible) appStoresNudge.showIfDue()
    // The sort order is the person's: kept in the program's settings, it comes back after a
    // restart and after a logout and the next login.
    Component.onCompleted: entryModel.sortOrder = Settings.homeSortOrder
    Connections {
        target: entryModel
        function onSortOrderChanged() { Settings.homeSortOrder = entryModel.sortOrder }
    }
}
