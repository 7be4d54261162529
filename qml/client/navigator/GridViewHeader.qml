import QtQuick

// The block of folder tiles above the document cells.
Item {
    id: header

    property int columns: 1
    property var model: []
    property Component delegate
    readonly property real gridHeight: folderGrid.implicitHeight

    width: parent ? parent.width : 0
    height: model.length > 0 ? gridHeight + NavigatorValues.navigatorHeaderSpacing : 0
    visible: model.length > 0

    function firstChild() {
        for (let index = 0; index < repeater.count; ++index) {
            const item = repeater.itemAt(index)
            if (item && item.visible)
                return item
        }
        return null
    }
    function tileFor(id) {
        const index = model.indexOf(String(id))
        return index < 0 ? null : repeater.itemAt(index)
    }
    function childAt(x, y) { return folderGrid.childAt(x, y) }
    function forceLayout() { folderGrid.forceLayout() }
    function rowIndex(id) {
        const index = model.indexOf(String(id))
        return index < 0 ? -1 : Math.floor(index / columns)
    }

    Grid {
        id: folderGrid
        columns: Math.max(1, header.columns)
        Repeater {
            id: repeater
            model: header.model
            delegate: header.delegate
        }
    }
}
