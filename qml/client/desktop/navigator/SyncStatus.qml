import QtQuick
import QtQuick.Controls
import ark.controls 1.0 as Ark
import common 1.0
import com.corvantine 1.0

// The library's line on sync, at the foot of the sidebar: while a run goes on, what it does
// and how many of its documents have been moved, with a bar of its progress; after a run
// that failed, that it failed and why. It shows nothing while sync is idle and well, so a
// settled library looks the same whether or not its account syncs.
Item {
    id: root

    // The sync interface; a program without one has no line.
    property var sync: typeof DocumentSync === "undefined" ? null : DocumentSync
    readonly property bool syncing: !!sync && sync.isSyncing
    readonly property bool failed: !!sync && !syncing && sync.hasFailure
    readonly property var counts: sync ? sync.progressCounts : null
    readonly property string text: {
        if (syncing) {
            const state = counts && counts.state !== "" ? counts.state : qsTr("Syncing")
            return counts && counts.scheduled > 0
                ? qsTr("%1 (%2 of %3)").arg(state).arg(counts.transferred).arg(counts.scheduled)
                : state
        }
        return failed ? qsTr("There was an issue with your last sync") : ""
    }
    readonly property string detail: failed ? sync.lastFailure : ""

    visible: syncing || failed
    implicitHeight: visible ? column.implicitHeight + 2 * Values.baseMargin : 0

    Row {
        id: row

        anchors.fill: parent
        anchors.margins: Values.baseMargin
        spacing: Values.baseMargin

        Ark.Icon {
            objectName: "syncStatusIcon"
            source: root.failed ? "qrc:/ark/icons/cloud_x" : "qrc:/ark/icons/cloud_download"
            size: 24
        }
        Column {
            id: column

            width: row.width - 24 - row.spacing
            spacing: Values.baseMargin / 2

            Label {
                objectName: "syncStatusText"
                width: parent.width
                text: root.text
                wrapMode: Text.Wrap
                font.pixelSize: Values.navigatorItemFontSize
            }
            Label {
                objectName: "syncStatusDetail"
                width: parent.width
                visible: text !== ""
                text: root.detail
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                color: "#555555"
                font.pixelSize: Values.menuFontSize
            }
            // The share of the run's work that is done.
            Rectangle {
                width: parent.width
                height: 4
                visible: root.syncing && root.counts && root.counts.progress > 0
                color: "#d9d9d9"
                Rectangle {
                    width: parent.width * (root.counts ? Math.min(1, root.counts.progress) : 0)
                    height: parent.height
                    color: "#2b2b2b"
                }
            }
        }
    }
}
