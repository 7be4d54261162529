import QtQuick
import QtQuick.Controls
import client.navigator

// The library's line on sync, at the foot of the sidebar: while a run goes on, what it does
// and how many of its documents have been moved, with a bar of its progress; after a run
// that failed, that it failed and why. It shows nothing while sync is idle and well, so a
// settled library looks the same whether or not its account syncs.
Item {
    id: root

    // The sync interface ("DocumentSync"); without one there is no line.
    property var sync: null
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
    // Why the last run failed, or what holds the one under way up.
    readonly property string detail: failed ? sync.lastFailure
                                            : syncing && counts && counts.note ? counts.note : ""
    // The bytes moved, which run ahead of the documents: a document counts once its schema
    // is up, and the run ends with the root after the last. So the bar stays behind the
    // documents finished and the one under way, of the documents and that last step, and
    // is full only when the count is.
    readonly property real barShare: {
        if (!counts)
            return 0
        const bytes = Math.max(0, Math.min(1, counts.progress))
        if (counts.scheduled <= 0)
            return bytes
        return Math.min(bytes, (counts.transferred + 1) / (counts.scheduled + 1))
    }

    visible: syncing || failed
    implicitHeight: visible ? column.implicitHeight + 2 * NavigatorValues.baseMargin : 0

    Row {
        id: row

        anchors.fill: parent
        anchors.margins: NavigatorValues.baseMargin
        spacing: NavigatorValues.baseMargin

        // From the navigator's icon font: a cloud, a warning after a failure. A run moves
        // documents both ways, so the cloud carries no arrow that could point the wrong one.
        Label {
            id: glyph
            objectName: "syncStatusGlyph"
            width: 24
            text: root.failed ? "\uf071" : "\uf0c2"
            font.family: NavigatorValues.iconFont
            font.pixelSize: NavigatorValues.fontSizeLarge
        }
        Column {
            id: column

            width: row.width - glyph.width - row.spacing
            spacing: NavigatorValues.baseMargin / 2

            Label {
                objectName: "syncStatusText"
                width: parent.width
                text: root.text
                wrapMode: Text.Wrap
                font.pixelSize: NavigatorValues.fontSizeLarge
            }
            Label {
                objectName: "syncStatusDetail"
                width: parent.width
                visible: text !== ""
                // Why, whole: the reasons are the program's own few sentences.
                text: root.detail
                wrapMode: Text.Wrap
                color: "#555555"
                font.pixelSize: NavigatorValues.fontSizeSmall
            }
            // The share of the run's work that is done.
            Rectangle {
                objectName: "syncStatusBar"
                width: parent.width
                height: 4
                visible: root.syncing && root.barShare > 0
                color: "#d9d9d9"
                Rectangle {
                    objectName: "syncStatusBarDone"
                    width: parent.width * root.barShare
                    height: parent.height
                    color: "#2b2b2b"
                }
            }
        }
    }
}
