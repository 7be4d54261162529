import QtQuick
import QtQuick.Controls
import com.corvantine 1.0

// The folders and documents of two library views: folder tiles in a block on top, document
// cells below. Rows of the document model are reused when the list changes in place.
GridView {
    id: grid

    property var entryModel: null
    property var collectionModel: null
    property var library: null
    property var selection: null
    property var helpers: null
    property real zoomFactor: 0
    property bool canSelectRange: true
    property var folderModel: []
    property var files: []
    property int columnCount: 2
    property size gridItemSize: Qt.size(0, 0)
    property ListModel fileModel: ListModel {}
    readonly property bool inTrash: entryModel !== null && library !== null
                                    && String(entryModel.currentDirectoryId) === String(library.trashId)

    signal entryActivated(var entry)
    signal entryOpened(var entry)

    model: fileModel
    cellWidth: gridItemSize.width
    cellHeight: gridItemSize.height
    currentIndex: -1
    keyNavigationEnabled: false
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    header: GridViewHeader {
        id: folderBlock
        columns: grid.folderColumns()
        model: grid.folderModel
        delegate: ContentEntriesGridItem {
            library: grid.library
            selection: grid.selection
            entryId: modelData
            isFolderTile: true
            canSelectRange: grid.canSelectRange
            width: grid.folderWidth()
            displayIds: grid.folderModel.concat(grid.files)
            onOpened: entry => grid.entryOpened(entry)
            onActivated: entry => grid.entryActivated(entry)
        }
    }

    delegate: ContentEntriesGridItem {
        library: grid.library
        selection: grid.selection
        entryId: model.id
        width: grid.cellWidth
        height: grid.cellHeight
        canSelectRange: grid.canSelectRange
        displayIds: grid.folderModel.concat(grid.files)
        onOpened: entry => grid.entryOpened(entry)
        onActivated: entry => grid.entryActivated(entry)
    }

    function setEntries(ids) {
        const folders = []
        const documents = []
        for (const id of ids) {
            const entry = library ? library.entryForId(id) : null
            if (!entry) {
                console.warn("GridView: no entry for id:", id)
                continue
            }
            if (entry.type === 2)
                folders.push(String(id))
            else
                documents.push(String(id))
        }
        for (let row = 0; row < documents.length; ++row) {
            if (row < fileModel.count)
                fileModel.setProperty(row, "id", documents[row])
            else
                fileModel.append({ id: documents[row], type: "file" })
        }
        if (fileModel.count > documents.length)
            fileModel.remove(documents.length, fileModel.count - documents.length)
        files = documents
        folderModel = folders
        currentIndex = -1
    }

    function isEmpty() { return fileModel.count === 0 && folderModel.length === 0 }
    function resetView() {
        const ids = folderModel.concat(files)
        fileModel.clear()
        setEntries(ids)
    }

    function folderWidth() {
        const cell = cellWidth
        return cell > NavigatorValues.minFolderWidth && cell < NavigatorValues.maxFolderWidth
            ? cell : NavigatorValues.navigatorFolderItemWidth
    }
    function folderColumns() {
        const cell = cellWidth
        if (cell > NavigatorValues.minFolderWidth && cell < NavigatorValues.maxFolderWidth)
            return columnCount
        return Math.max(1, Math.floor((width - 2 * NavigatorValues.contentMargin) / NavigatorValues.navigatorFolderItemWidth))
    }

    function updateLayout() {
        if (!helpers)
            return
        const usable = width - 1
        columnCount = helpers.calculateColumnCount(usable, zoomFactor)
        gridItemSize = helpers.calculateGridItemSize(usable, zoomFactor, true)
    }

    onWidthChanged: updateLayout()
    onZoomFactorChanged: updateLayout()
    onHelpersChanged: updateLayout()
    Component.onCompleted: updateLayout()
}
