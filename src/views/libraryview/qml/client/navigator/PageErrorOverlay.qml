import QtQuick
import QtQuick.Controls

// The panel over a page that cannot be shown: what went wrong, what to do, and the facts
// support asks for. Hidden while the page is ready or has no status yet.
Rectangle {
    id: overlay

    // The page's status code: None 0, Locked 1, LowMemoryError 2, LoadError 3,
    // VersionError 4, StorageError 5, TooLargeError 6, OtherError 7, Ready 8.
    property int status: 0
    property var documentId: ""
    property string pageId: ""
    property string details: ""
    property bool runningOnDevice: false
    property string userId: ""
    property string userAgent: ""
    property real fontSize: 10
    readonly property string restartText: runningOnDevice
        ? qsTr("Try restarting your Corvantine or contact support if the problem persists")
        : qsTr("Try restarting your application or contact support if the problem persists")
    readonly property string title: {
        switch (status) {
        case 2: return qsTr("Unable to view page. Low on memory.")
        case 3: return qsTr("Unable to view page")
        case 6: return qsTr("Stroke limit reached")
        case 5: return qsTr("Unable to save page")
        case 1: return qsTr("Document is being synced")
        case 4: return qsTr("Update software to view")
        }
        return ""
    }
    readonly property string text: {
        switch (status) {
        case 2:
        case 3:
        case 5: return restartText
        case 6: return qsTr("Please start a new page or erase something to make further changes")
        case 1: return qsTr("Please close and try again later")
        case 4: return qsTr("This document is not supported by your current software version.\nPlease check for updates")
        }
        return ""
    }

    objectName: "pageErrorOverlay"
    visible: status !== 8 && status !== 0
    color: "white"

    Column {
        anchors.centerIn: parent
        width: parent.width - 4 * NavigatorValues.contentMargin
        spacing: overlay.fontSize
        Label {
            objectName: "pageErrorTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: overlay.title
            font.pixelSize: 1.2 * overlay.fontSize
            font.bold: true
        }
        Label {
            objectName: "pageErrorText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: overlay.text
            font.pixelSize: overlay.fontSize
        }
        Label {
            objectName: "pageErrorDiagnostics"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            color: "#555555"
            font.pixelSize: 0.8 * overlay.fontSize
            text: [qsTr("Diagnostic information:"), String(overlay.documentId), overlay.pageId,
                   overlay.details, overlay.userId, overlay.userAgent].join("\n")
        }
    }
}
