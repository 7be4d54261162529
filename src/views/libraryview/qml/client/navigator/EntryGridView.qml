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
    signal contextMenuRequested(var cell, point at)
    // The keyboard left the grid over its top row or its first column.
    signal topEdgeReached()
    signal leftEdgeReached()
    // Ctrl with the wheel: wheel notches, positive to make the cells larger.
    signal zoomStepRequested(int steps)
    signal dragStarted(var cell)
    // Delete on a card while nothing is selected: the entry's id.
    signal deleteKeyPressed(string entryId)

    model: fileModel
    cellWidth: gridItemSize.width
    cellHeight: gridItemSize.height
    currentIndex: -1
    keyNavigationEnabled: false
    // The item that stands for the grid in the window's Tab order, which calls takeKeyboard().
    property Item tabStop: null
    // The focused card is drawn as such while the keyboard moves among the cards; a click
    // on one ends it.
    property bool keyboardFocusShown: false
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    // Shown for as long as there is more than the view holds, so that it tells where the view
    // is among the folders and documents; it fades out only while everything is in view.
    ScrollBar.vertical: ScrollBar {
        objectName: "gridScrollBar"
        // Told by what it scrolls.
        Accessible.name: qsTr("Library")
        policy: grid.visibleArea.heightRatio < 1 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    }

    // The folder ids followed by the document ids, one array that every cell shares.
    readonly property var displayIds: folderModel.concat(files)

    header: GridViewHeader {
        id: folderBlock
        columns: grid.folderColumns()
        model: grid.folderModel
        view: grid
        tileWidth: grid.folderWidth()
        onHeightChanged: grid.headerResized(height)
        delegate: ContentEntriesGridItem {
            id: folderCell
            library: grid.library
            selection: grid.selection
            helpers: grid.helpers
            view: grid
            isFolderTile: true
            canSelectRange: grid.canSelectRange
            width: folderBlock.tileWidth
            displayIds: grid.displayIds
            onOpened: entry => grid.entryOpened(entry)
            onActivated: entry => grid.entryActivated(entry)
            onContextMenuRequested: (entry, at) => grid.contextMenuRequested(folderCell, at)
        }
    }

    delegate: ContentEntriesGridItem {
        id: documentCell
        library: grid.library
        selection: grid.selection
        helpers: grid.helpers
        view: grid
        entryId: model.id
        width: grid.cellWidth
        height: grid.cellHeight
        canSelectRange: grid.canSelectRange
        displayIds: grid.displayIds
        onOpened: entry => grid.entryOpened(entry)
        onActivated: entry => grid.entryActivated(entry)
        onContextMenuRequested: (entry, at) => grid.contextMenuRequested(documentCell, at)
    }

    // Ctrl with the wheel zooms; any other wheel scrolls the grid. A direct child of the
    // grid, above its content, so that a wheel it leaves goes on to the grid.
    MouseArea {
        objectName: "zoomWheelArea"
        parent: grid
        anchors.fill: parent
        z: 1
        acceptedButtons: Qt.NoButton
        onWheel: wheel => {
            if (!(wheel.modifiers & Qt.ControlModifier)) {
                wheel.accepted = false
                return
            }
            const steps = Math.trunc(wheel.angleDelta.y / 120)
            if (steps !== 0)
                grid.zoomStepRequested(steps)
        }
    }

    // From a card Tab and Shift+Tab go on from the grid's stop, past the other cards.
    Keys.onTabPressed: event => { event.accepted = leaveByTab(true) }
    Keys.onBacktabPressed: event => { event.accepted = leaveByTab(false) }
    function leaveByTab(forward) {
        const next = (tabStop || grid).nextItemInFocusChain(forward)
        if (!next || next === tabStop)
            return false
        next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        return true
    }
    Keys.onUpPressed: topEdgeReached()
    Keys.onLeftPressed: leftEdgeReached()
    Keys.onRightPressed: selectFirstItem()
    Keys.onDownPressed: selectFirstItem()
    // Escape goes back one step: it ends the selection, or without one leaves the folder.
    Keys.onEscapePressed: {
        if (selection && selection.hasSelection)
            selection.clear()
        else if (entryModel && entryModel.pathIds.length > 1)
            entryModel.navigateUp()
    }
    // A grid made while hidden (under the login wizard, in the closed search view) leaves the
    // keyboard where it is.
    Component.onCompleted: {
        updateLayout()
        if (visible)
            forceActiveFocus()
    }

    // The cell at a point of the grid's content, in the folder block or among the documents.
    function cellAtContent(x, y) {
        if (headerItem) {
            const inHeader = headerItem.mapFromItem(contentItem, x, y)
            if (inHeader.y >= 0 && inHeader.y < headerItem.height) {
                const folder = headerItem.childAt(inHeader.x, inHeader.y)
                return folder && folder.entryId !== undefined ? folder : null
            }
        }
        const item = itemAt(x, y)
        return item && item.entryId !== undefined ? item : null
    }
    function cellNear(cell, dx, dy) {
        const at = cell.mapToItem(contentItem, dx, dy)
        const found = cellAtContent(at.x, at.y)
        return found === cell ? null : found
    }
    function firstCellOfNextRow(cell) {
        const at = cell.mapToItem(contentItem, 0, cell.height + cell.focusOffset)
        return cellAtContent(1, at.y)
    }
    function lastCellOfRowAbove(cell) {
        const at = cell.mapToItem(contentItem, 0, -cell.focusOffset)
        for (let x = width - 2; x > 0; x -= NavigatorValues.baseMargin) {
            const found = cellAtContent(x, at.y)
            if (found)
                return found
        }
        return null
    }
    // Between the folder block and the documents a row may hold fewer cells: the nearest
    // one to the left in the next row up or down.
    function cellBeyondGap(cell, direction) {
        const at = cell.mapToItem(contentItem, cell.width / 2,
                                  direction > 0 ? cell.height + cell.focusOffset + NavigatorValues.navigatorHeaderSpacing
                                                : -cell.focusOffset - NavigatorValues.navigatorHeaderSpacing)
        for (let x = at.x; x > 0; x -= NavigatorValues.baseMargin) {
            for (const y of [at.y - (direction > 0 ? NavigatorValues.navigatorHeaderSpacing : -NavigatorValues.navigatorHeaderSpacing), at.y]) {
                const found = cellAtContent(x, y)
                if (found && found !== cell)
                    return found
            }
        }
        return null
    }
    function showCell(cell) {
        showSpan(cell.mapToItem(contentItem, 0, 0).y, cell.height)
    }
    // Scrolls the least that brings the span of the content into view.
    function showSpan(top, spanHeight) {
        if (top < contentY)
            contentY = top
        else if (top + spanHeight > contentY + height)
            contentY = top + spanHeight - height
    }
    // Null while the first cell has no item: with folders, the first folder's tile.
    function firstCell() {
        if (folderModel.length > 0)
            return headerItem ? headerItem.firstChild() : null
        return itemAtIndex(0)
    }
    // Tab onto the grid: the card that had the keyboard, else the selected one, else the
    // first, has it now; nothing is selected by the step itself.
    function takeKeyboard() {
        let cell = null
        for (const candidate of [cellFor(lastFocusedId), selection ? cellFor(selection.currentEntryId) : null]) {
            if (!cell && candidate && candidate.visible && candidate.entryId !== "")
                cell = candidate
        }
        if (!cell)
            cell = reachFirstCell()
        keyboardFocusShown = true
        if (!cell) {
            forceActiveFocus()
            return
        }
        cell.forceActiveFocus()
        showCell(cell)
    }
    // The entry whose card had the keyboard last.
    property string lastFocusedId: ""
    function cellFor(id) {
        if (!id || String(id) === "")
            return null
        const index = files.indexOf(String(id))
        if (index >= 0)
            return itemAtIndex(index)
        return headerItem ? headerItem.tileFor(id) : null
    }
    // The first cell has no item while the grid is scrolled far from it.
    function reachFirstCell() {
        const first = firstCell()
        if (first || isEmpty())
            return first
        positionViewAtBeginning()
        return firstCell()
    }
    function selectFirstItem() {
        const first = reachFirstCell()
        if (!first || !selection)
            return
        keyboardFocusShown = true
        // Selected before it takes the keyboard: a screen reader reads the card's state as
        // the focus arrives.
        selection.replace([first.entryId])
        selection.currentEntryId = first.entryId
        first.forceActiveFocus()
    }
    // The window's drop manager starts the drag of the selection on the next pass of the
    // event loop.
    function startNewDrag() {
        dragTimer.restart()
    }
    Timer {
        id: dragTimer
        interval: 0
        onTriggered: if (grid.helpers && grid.helpers.dropManager) grid.helpers.dropManager.startDrag()
    }
    onDragStarted: cell => {
        if (helpers && !helpers.inTrash)
            startNewDrag()
    }

    // The header's height the view last placed itself for. The folder block grows once its
    // folders arrive, after the view has placed itself, and above the content's top: a view
    // that stood at its top moves up with it, or the folders would lie above the view.
    property real placedHeaderHeight: 0
    function headerResized(height) {
        const atTop = contentY <= -placedHeaderHeight + 0.5
        placedHeaderHeight = height
        if (atTop)
            positionViewAtBeginning()
    }
    // A folder that joins the block is brought into view once the block has laid it out.
    property var shownFolders: []
    onFolderModelChanged: {
        const known = new Set(shownFolders)
        const added = folderModel.filter(id => !known.has(id))
        shownFolders = folderModel
        if (added.length === 1)
            Qt.callLater(showFolder, added[0])
    }
    // The folder's tile may not exist yet: its row is brought into view, which makes it.
    function showFolder(id) {
        if (!headerItem)
            return
        const top = headerItem.rowTop(id)
        if (top >= 0)
            showSpan(headerItem.y + top, headerItem.rowHeight)
    }

    function setEntries(ids) {
        const kinds = library ? library.entriesByKind(ids.map(id => String(id)))
                              : { folders: [], documents: [], missing: ids }
        for (const id of kinds.missing)
            console.warn("GridView: no entry for id:", id)
        const folders = kinds.folders
        const documents = kinds.documents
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
        keepKeyboardOnEntry()
        showListedEntry()
    }

    // A document the person just made goes first under most orders, wherever the grid is
    // scrolled to: the grid shows it once it lists it, so that it is where the person looks.
    property string entryToShow: ""
    function showWhenListed(id) {
        entryToShow = String(id)
        showListedEntry()
    }
    function showListedEntry() {
        const index = entryToShow === "" ? -1 : files.indexOf(entryToShow)
        if (index < 0)
            return
        entryToShow = ""
        positionViewAtIndex(index, GridView.Contain)
    }

    // The rows are reused when the entries move (a document changed goes first under "Last
    // modified"): the cell that had the keyboard shows another entry now, and Return would
    // open that one. The keyboard follows its entry to the entry's new cell, also while the
    // library is hidden under a document, so that it is there when the library shows again.
    // Only a grid that has the keyboard scrolls to the card, and only when the keyboard moves
    // there, or when `reach` asks for a card scrolled out of view: a grid hidden or left, or
    // scrolled away by the wheel, keeps its place.
    function keepKeyboardOnEntry(reach) {
        if (lastFocusedId === "")
            return
        let cell = cellFor(lastFocusedId)
        const index = files.indexOf(lastFocusedId)
        if (!cell && index >= 0 && activeFocus && reach === true) {
            positionViewAtIndex(index, GridView.Contain)
            cell = itemAtIndex(index)
        }
        if (!cell || cell.entryId !== lastFocusedId)
            return
        if (!activeFocus) {
            cell.focus = true
        } else if (!cell.activeFocus || reach === true) {
            cell.forceActiveFocus()
            showCell(cell)
        }
    }
    // The keyboard back on the grid, on the card of the entry that had it last wherever that
    // card stands now (a document just closed has moved to the top when it changed).
    function takeKeyboardBack(entryId) {
        if (entryId !== undefined && String(entryId) !== "")
            lastFocusedId = String(entryId)
        forceActiveFocus()
        keepKeyboardOnEntry(true)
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
    onZoomFactorChanged: {
        updateLayout()
        positionViewAtBeginning()
    }
    onHelpersChanged: updateLayout()
}
