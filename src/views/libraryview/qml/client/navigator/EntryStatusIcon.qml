import QtQuick
import QtQuick.Controls

// The transfer state of an entry as an icon: upload, download, export (a small x that
// cancels), a check mark for a second after a transfer ended, or a cloud with an x on a
// sync error. Nothing while logged out; an override set by a drop target wins.
Label {
    id: icon

    property var entry: null
    property bool loggedIn: true
    property string iconOverride: ""
    readonly property int status: entry ? entry.status : 0
    readonly property bool uploading: (status & 4) !== 0
    readonly property bool downloading: (status & 8) !== 0
    readonly property bool exporting: (status & 16) !== 0
    readonly property bool syncError: (status & 64) !== 0
    readonly property bool active: iconOverride !== "" || uploading || downloading || exporting
                                   || settleTimer.running
    property int previousStatus: 0
    property bool exportCanceled: false
    // What the status changed from when the timer started.
    property int changedFrom: 0

    readonly property bool shown: loggedIn && active && text !== ""

    objectName: "entryStatusIcon"
    visible: shown
    font.pixelSize: NavigatorValues.fontSizeLarge
    text: {
        if (!loggedIn)
            return ""
        if (iconOverride !== "")
            return iconOverride
        if (exporting)
            return settleTimer.running && (changedFrom & 4) ? "" : "\u2715"
        if (uploading)
            return settleTimer.running && (changedFrom & 16) ? "" : "\u21e1"
        if (downloading)
            return "\u21e3"
        if (syncError)
            return "\u2601\u2715"
        if (settleTimer.running && !exportCanceled)
            return "\u2713"
        return ""
    }

    function abortExport() {
        if (!exporting || !entry)
            return
        exportCanceled = true
        entry.abortExport()
    }

    onStatusChanged: {
        const from = previousStatus
        previousStatus = status
        const transferBefore = (from & (4 | 8 | 16)) !== 0
        const endedNow = (status & (4 | 8 | 16)) === 0 && ((status & 2) !== 0 || syncError)
        const betweenExportAndUpload = ((from & 16) && uploading) || ((from & 4) && exporting)
        if (exporting && !(from & 16))
            exportCanceled = false
        if ((transferBefore && endedNow) || betweenExportAndUpload) {
            changedFrom = from
            settleTimer.restart()
        }
    }
    Component.onCompleted: previousStatus = status

    Timer {
        id: settleTimer
        interval: 1000
    }

    // A click on the icon, or within its own width around it, cancels a running export.
    MouseArea {
        anchors.centerIn: parent
        width: 3 * Math.max(parent.width, 1)
        height: 3 * Math.max(parent.height, 1)
        enabled: icon.exporting
        onClicked: icon.abortExport()
    }
}
