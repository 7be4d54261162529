import QtQuick
import QtQuick.Controls

// The documents of a grid as rows, with the grid's folder block above them.
ListView {
    id: list

    property var grid: null
    property var library: grid ? grid.library : null
    property var selection: grid ? grid.selection : null

    model: grid ? grid.fileModel : null
    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    // Told by what it scrolls.
    ScrollBar.vertical: ScrollBar { Accessible.name: qsTr("Library") }

    header: GridViewHeader {
        id: folderBlock
        columns: list.grid ? list.grid.folderColumns() : 1
        model: list.grid ? list.grid.folderModel : []
        view: list
        tileWidth: list.grid ? list.grid.folderWidth() : 0
        delegate: ContentEntriesGridItem {
            library: list.library
            selection: list.selection
            helpers: list.grid ? list.grid.helpers : null
            isFolderTile: true
            width: folderBlock.tileWidth
            displayIds: list.grid ? list.grid.displayIds : []
            onOpened: entry => list.grid.entryOpened(entry)
        }
    }

    delegate: ContentEntriesListItem {
        width: list.width
        library: list.library
        selection: list.selection
        helpers: list.grid ? list.grid.helpers : null
        entryId: model.id
        displayIds: list.grid ? list.grid.displayIds : []
        onOpened: entry => list.grid.entryOpened(entry)
    }
}
