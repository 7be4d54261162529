import QtQuick

// The block of folder tiles above the document cells. Only the rows in the view, and one
// beyond each of its edges, have tiles: a tile holds a few hundred bindings and a text
// field, and a folder of hundreds of folders would hold them all. Each tile keeps its folder
// while that folder stays in the window of rows, so that the focus, a hover or a drag on it
// survive scrolling; a tile that leaves the window takes a folder that enters it.
Item {
    id: header

    property int columns: 1
    property var model: []
    property Component delegate
    // The flickable the block scrolls in; without one every folder has a tile.
    property Flickable view: null
    property real tileWidth: 0
    readonly property real rowHeight: NavigatorValues.navigatorFolderItemHeight + NavigatorValues.contentMargin
    readonly property int columnsUsed: Math.max(1, columns)
    readonly property int rows: Math.ceil(model.length / columnsUsed)
    readonly property real gridHeight: rows * rowHeight

    // The rows that have tiles: the partly shown ones and one beyond each edge of the view.
    readonly property int windowRows: view ? Math.ceil(view.height / rowHeight) + 3 : rows
    readonly property int tileCount: Math.min(model.length, windowRows * columnsUsed)
    // The index of the first folder with a tile. Near the end the window stops at the last
    // folder, so that the number of tiles stays the same as the view scrolls.
    readonly property int firstTiled: {
        if (!view)
            return 0
        const top = view.contentY - y
        const row = Math.max(0, Math.floor(top / rowHeight) - 1)
        return Math.max(0, Math.min(row * columnsUsed, model.length - tileCount))
    }

    width: parent ? parent.width : 0
    height: model.length > 0 ? gridHeight + NavigatorValues.navigatorHeaderSpacing : 0
    visible: model.length > 0

    // The folder a tile shows: the one of the window whose index is the tile's modulo the
    // number of tiles, so that a folder keeps its tile while it stays in the window.
    function folderIndexOfTile(tile) {
        const count = tileCount
        if (count <= 0 || tile >= count)
            return -1
        return firstTiled + (((tile - firstTiled) % count) + count) % count
    }
    function tileAtIndex(index) {
        if (index < firstTiled || index >= firstTiled + tileCount)
            return null
        return repeater.itemAt(index % tileCount)
    }

    function firstChild() { return tileAtIndex(0) }
    function tileFor(id) { return tileAtIndex(model.indexOf(String(id))) }
    function childAt(x, y) {
        if (x < 0 || y < 0 || tileWidth <= 0)
            return null
        const column = Math.floor(x / tileWidth)
        const index = Math.floor(y / rowHeight) * columnsUsed + column
        return column < columnsUsed && index < model.length ? tileAtIndex(index) : null
    }
    // The tiles are placed by their bindings; nothing waits for a layout pass.
    function forceLayout() { }
    function rowIndex(id) {
        const index = model.indexOf(String(id))
        return index < 0 ? -1 : Math.floor(index / columnsUsed)
    }
    // Where a folder's row begins, in the block's coordinates; -1 when the folder is absent.
    function rowTop(id) {
        const row = rowIndex(id)
        return row < 0 ? -1 : row * rowHeight
    }

    Repeater {
        id: repeater
        model: header.tileCount
        delegate: header.delegate
        onItemAdded: (tile, item) => {
            const folderIndex = () => header.folderIndexOfTile(tile)
            item.entryId = Qt.binding(() => {
                const index = folderIndex()
                return index >= 0 && index < header.model.length ? String(header.model[index]) : ""
            })
            item.x = Qt.binding(() => (folderIndex() % header.columnsUsed) * header.tileWidth)
            item.y = Qt.binding(() => Math.floor(folderIndex() / header.columnsUsed) * header.rowHeight)
        }
    }
}
