import QtQuick

// A transfer or export bar: the parent's width times the progress.
Rectangle {
    id: bar

    property var entry: null
    readonly property int status: entry ? entry.status : 0
    readonly property real progress: !entry ? 0
        : (status & 16) ? entry.exportProgress
        : (status & (4 | 8)) ? entry.syncProgress : 0

    objectName: "entryProgress"
    width: (parent ? parent.width : 0) * Math.max(0, Math.min(1, progress))
    height: 3 * 2
    color: "#1a1a1a"
}
