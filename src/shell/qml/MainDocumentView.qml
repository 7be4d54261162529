import QtQuick

// The main window's document view. The window loads it by name when the first document
// opens there, so that the view's types are read then and not at the start; loaded in the
// window's context, it binds the window's ids as it did when it was declared there.
DocumentView {
    objectName: "documentView"
    editable: mainWindow.canEdit
    actions: actionManager
    pendingPages: movePageSelection
    onCloseRequested: mainWindow.hideDocument()
    onProblemReported: message => bottomNotification.show(message, 10000)
}
