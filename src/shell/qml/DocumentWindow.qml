import QtQuick
import QtQuick.Controls
import com.corvantine 1.0

// A document in a window of its own, beside the library. The main window makes it by name
// when a document first opens this way, so that the document view's types are read then and
// not at the start; made in the main window's context, it reaches the window's ids as it did
// when it was declared there.
ApplicationWindow {
    id: documentWindow

    property var document: null

    objectName: "documentWindow"
    width: Math.round(mainWindow.width * 0.8)
    height: mainWindow.height
    visible: true
    color: "white"
    title: qsTr("Corvantine - %1").arg(document ? document.visibleName : "")
    onActiveChanged: if (active) mainWindow.activeAppWindow = documentWindow
    onClosing: {
        childView.close()
        mainWindow.forgetDocumentWindow(documentWindow)
        documentWindow.destroy()
    }

    DocumentView {
        id: childView

        anchors.fill: parent
        showCloseButton: false
        editable: mainWindow.canEdit
        actions: actionManager
        pendingPages: movePageSelection
        onCloseRequested: documentWindow.close()
        onProblemReported: message => bottomNotification.show(message, 10000)
        Component.onCompleted: open(documentWindow.document, documentWindow.document.lastOpenedPage)
        // A page that cannot be loaded is reported where the library is.
        Connections {
            target: childView.sceneView
            function onPageStatusChanged() {
                const status = childView.sceneView.pageStatus
                if (status !== Page.LoadError && status !== Page.VersionError)
                    return
                const unableToView = unableToViewDialog.dialog()
                unableToView.description = childView.sceneView.pageStatusDetails
                unableToView.open()
                documentWindow.close()
            }
        }
    }
    Shortcut {
        sequence: "Escape"
        onActivated: documentWindow.close()
    }
}
