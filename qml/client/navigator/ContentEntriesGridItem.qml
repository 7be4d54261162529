import QtQuick
import QtQuick.Controls

// One entry of the grid: a folder tile or a document cell. It selects on a click (Ctrl
// toggles, Shift selects a range from the pivot) and opens on a double click.
MouseArea {
    id: cell

    property var library: null
    property var selection: null
    property string entryId: ""
    property bool isFolderTile: false
    property bool canSelectRange: true
    // The folder ids followed by the document ids, in display order, for range selection.
    property var displayIds: []
    readonly property var entry: library && entryId !== "" ? library.entryForId(entryId) : null
    readonly property bool isFolder: entry !== null && entry.type === 2
    readonly property bool selected: selection !== null && selection.ids.indexOf(entryId) >= 0
    readonly property bool isPinned: entry !== null && entry.isPinned
    readonly property bool moving: selection !== null && selection.indicateDocumentBeingMoved
                                   && selection.entryIsMoved(entryId)
    readonly property string entryName: entry ? entry.visibleName.replace(/\u2028/g, "") : ""
    property string pivotId: ""

    signal opened(var entry)
    signal activated(var entry)

    objectName: "entryCell:" + entryName
    acceptedButtons: Qt.LeftButton | Qt.RightButton
    hoverEnabled: true
    height: isFolderTile ? NavigatorValues.navigatorFolderItemHeight + NavigatorValues.contentMargin : implicitHeight

    function entrySubtext(value) {
        if (!value)
            return ""
        if (value.type === 2)
            return value.size === 1 ? qsTr("1 item") : qsTr("%1 items").arg(value.size)
        return value.subtext
    }

    function getCoverPage() {
        if (!entry)
            return 0
        return entry.coverPageNumber < 0 ? entry.lastOpenedPage : entry.coverPageNumber
    }

    function selectEntry() {
        if (selection.currentEntryId === entryId && selection.size === 1 && selected) {
            selection.clear()
            return
        }
        selection.replace([entryId])
        selection.currentEntryId = entryId
    }

    function selectRangeFromFirstSelected() {
        if (selection.size === 0) {
            selection.add(entryId)
            return
        }
        const pivot = selection.rangePivot && selection.ids.indexOf(selection.rangePivot) >= 0
            ? selection.rangePivot : String(selection.ids[0])
        const from = displayIds.indexOf(pivot)
        const to = displayIds.indexOf(entryId)
        if (from < 0 || to < 0)
            return
        // Drop the selected run around the pivot, then select the range with the pivot first.
        let keep = selection.ids.map(String)
        for (let at = from + 1; at < displayIds.length && keep.indexOf(displayIds[at]) >= 0; ++at)
            keep.splice(keep.indexOf(displayIds[at]), 1)
        for (let at = from - 1; at >= 0 && keep.indexOf(displayIds[at]) >= 0; --at)
            keep.splice(keep.indexOf(displayIds[at]), 1)
        keep = keep.filter(id => id !== pivot)
        const range = [pivot]
        const step = to >= from ? 1 : -1
        for (let at = from + step; at !== to + step; at += step)
            range.push(displayIds[at])
        selection.replace(range.concat(keep.filter(id => range.indexOf(id) < 0)))
        selection.rangePivot = pivot
    }

    function toggleSelect(modifiers) {
        if (modifiers & Qt.ControlModifier) {
            if (!selected)
                selection.rangePivot = entryId
            selection.toggle(entryId)
        } else if ((modifiers & Qt.ShiftModifier) && canSelectRange) {
            selectRangeFromFirstSelected()
        } else {
            selectEntry()
        }
    }

    onClicked: mouse => {
        if (!selection || mouse.x < 0 || mouse.y < 0)
            return
        cell.forceActiveFocus()
        if (mouse.button === Qt.LeftButton)
            toggleSelect(mouse.modifiers)
        else if (!selected)
            selectEntry()
    }
    onDoubleClicked: {
        if (!entry || (entry.isDownloading === true))
            return
        if (isFolder && selection && selection.isCut && selection.isCopied(entryId)) {
            selection.invalidMoveIntoSelf(entry)
            return
        }
        selection.replace([entryId])
        selection.currentEntryId = entryId
        cell.opened(entry)
    }
    Keys.onSpacePressed: selected ? selection.clear() : selection.add(entryId)
    Keys.onReturnPressed: cell.activated(entry)
    Keys.onEnterPressed: cell.activated(entry)

    // Folder tile.
    Rectangle {
        visible: cell.isFolderTile
        anchors.fill: parent
        anchors.margins: NavigatorValues.baseMargin / 2
        radius: 8
        color: cell.selected ? "#2b2b2b" : (cell.containsMouse ? "#d9d9d9" : "#ececec")
        Behavior on color { ColorAnimation { duration: 200 } }

        Row {
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: NavigatorValues.baseMargin
            anchors.right: parent.right
            spacing: NavigatorValues.baseMargin
            Rectangle {
                width: 28; height: 20; radius: 3
                anchors.verticalCenter: parent.verticalCenter
                color: cell.selected ? "white" : "#555555"
            }
            Label {
                width: parent.width - 80
                text: cell.entryName + (cell.isPinned ? " \u2605" : "")
                elide: Text.ElideMiddle
                font.pixelSize: NavigatorValues.fontSizeLarge
                color: cell.selected ? "white" : "#1a1a1a"
            }
        }
    }

    // Document cell: the cover and the texts below it.
    Column {
        visible: !cell.isFolderTile
        anchors.fill: parent
        anchors.margins: NavigatorValues.navigatorContentGridItemMargin
        spacing: 4
        Rectangle {
            id: cover
            width: parent.width
            height: Math.max(0, parent.height - NavigatorValues.navigatorGridBottomItemHeight + NavigatorValues.navigatorContentGridItemMargin)
            border.width: cell.selected ? 4 : 2
            border.color: cell.selected ? "#1a1a1a" : "#b3b3b3"
            opacity: cell.moving ? 0.5 : 1
            color: {
                if (!cell.entry)
                    return "white"
                switch (cell.entry.fileType) {
                case 2: return "#f4e9e4"
                case 3: return "#e6eef4"
                }
                return "white"
            }
            Label {
                anchors.centerIn: parent
                text: cell.entry && cell.entry.fileType === 2 ? "PDF" : (cell.entry && cell.entry.fileType === 3 ? "EPUB" : "")
                color: "#8c8c8c"
            }
        }
        Label {
            width: parent.width
            text: cell.entryName
            elide: Text.ElideMiddle
            font.pixelSize: NavigatorValues.fontSizeLarge
            font.bold: cell.selected
        }
        Row {
            spacing: 6
            Label {
                text: cell.entrySubtext(cell.entry)
                font.pixelSize: NavigatorValues.fontSizeSmall
                color: "#666666"
            }
            Label {
                visible: cell.isPinned
                text: "\u2605"
                font.pixelSize: NavigatorValues.fontSizeSmall
            }
        }
    }
}
