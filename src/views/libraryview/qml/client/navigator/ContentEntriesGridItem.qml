import QtQuick
import QtQuick.Controls

// One entry of the grid: a folder tile or a document cell. It selects on a click (Ctrl
// toggles, Shift selects a range from the pivot), opens on a double click, moves the focus
// with the arrow keys, renames in place, and takes dragged entries and files on a folder.
MouseArea {
    id: cell

    property var library: null
    property var selection: null
    property var helpers: null
    // The grid or list the cell lives in, which finds the cell next to a point.
    property var view: null
    property string entryId: ""
    property bool isFolderTile: false
    property bool canSelectRange: true
    // The folder ids followed by the document ids, in display order, for range selection.
    property var displayIds: []
    readonly property var entry: library && entryId !== "" ? library.entryForId(entryId) : null
    readonly property bool isFolder: entry !== null && entry.type === 2
    // Asked of the selection: its ids are the library's own type, which no text of the cell
    // equals. Handing its list in makes the binding follow each change of the selection.
    readonly property bool selected: selection !== null && isSelectedAmong(selection.ids)
    function isSelectedAmong(ids) { return ids.length > 0 && selection.isSelected(entryId) }
    readonly property bool isPinned: entry !== null && entry.isPinned
    readonly property bool isExporting: entry !== null && entry.isExporting === true
    readonly property bool isDownloading: entry !== null && entry.isDownloading === true
    readonly property bool lockedByPassword: entry !== null && !isFolder && entry.lockedByPassword === true
    readonly property bool isSyncing: entry !== null && entry.syncProgress > 0 && (entry.status & (4 | 8)) !== 0
    readonly property real syncProgress: !entry ? 0 : (isExporting ? entry.exportProgress : entry.syncProgress)
    readonly property bool renaming: visible && selection !== null && selection.isRenaming(entryId)
    readonly property bool moving: selection !== null && selection.indicateDocumentBeingMoved
                                   && selection.entryIsMoved(entryId)
    readonly property bool loggedIn: helpers ? helpers.loggedIn : true
    readonly property string entryName: entry ? entry.visibleName.replace(/\u2028/g, "") : ""
    readonly property color textColor: selected && isFolderTile ? "white" : "#1a1a1a"
    readonly property real focusOffset: 50 * NavigatorValues.scale
    readonly property alias nameField: nameField
    property bool blinking: false
    // The list's rows draw themselves and leave out the grid's document cell.
    property bool gridLook: true

    signal opened(var entry)
    signal activated(var entry)
    signal contextMenuRequested(var entry, point at)

    objectName: "entryCell:" + entryName
    // The cell itself takes the keyboard, so a screen reader is told of the card that the
    // arrows or a click moved to, with its name, its line below the name and its selection.
    Accessible.role: Accessible.ListItem
    Accessible.name: entryName
    Accessible.description: entrySubtext(entry)
    Accessible.focusable: true
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: cell.activated(entry)
    acceptedButtons: Qt.LeftButton | Qt.RightButton
    hoverEnabled: true
    enabled: !helpers || !helpers.exportDialogVisible
    height: isFolderTile ? NavigatorValues.navigatorFolderItemHeight + NavigatorValues.contentMargin : implicitHeight
    drag.target: renaming || (helpers && helpers.inTrash) ? null : dragProxy
    drag.threshold: 12
    // The dragged point stays under the pointer instead of trailing it by the threshold, so
    // that a drop lands on what the pointer is over (a breadcrumb is only a line high).
    drag.smoothed: false
    // A drag that starts on a cell drags entries instead of flicking the grid.
    preventStealing: true

    function entrySubtext(value) {
        if (!value)
            return ""
        if (value.type === 2)
            return value.size === 1 ? qsTr("1 item") : qsTr("%1 items").arg(value.size)
        return value.subtext
    }

    function getCoverPage() {
        if (!entry || entry.coverPageNumber === undefined)
            return 0
        return entry.coverPageNumber < 0 ? entry.lastOpenedPage : entry.coverPageNumber
    }

    function selectEntry() {
        if (selection.currentEntryId === entryId && selection.size === 1 && selected) {
            selection.clear()
            return
        }
        if (selection.controller && entry && entry.isNew === true)
            selection.controller.clearIsNew(entryId)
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

    function openContextMenu(at) {
        if (!selected)
            selectEntry()
        selection.currentEntryId = entryId
        contextMenuRequested(entry, at)
    }

    function updateVisibleName(name) {
        selection.updateVisibleName(entryId, name)
    }

    // The arrow keys: the cell found focusOffset beyond this one's edge in the arrow's
    // direction gets the focus and the selection.
    function moveFocus(key, modifiers) {
        if (renaming || !view)
            return
        const shift = (modifiers & Qt.ShiftModifier) !== 0
        let target = null
        switch (key) {
        case Qt.Key_Right:
            target = view.cellNear(cell, width + focusOffset, height / 2)
            if (!target)
                target = view.firstCellOfNextRow(cell)
            break
        case Qt.Key_Left:
            target = view.cellNear(cell, -focusOffset, height / 2)
            if (!target) {
                if (shift) {
                    target = view.lastCellOfRowAbove(cell)
                } else {
                    view.leftEdgeReached()
                    return
                }
            }
            break
        case Qt.Key_Down:
            target = view.cellNear(cell, width / 2, height + focusOffset)
                     || view.cellBeyondGap(cell, 1)
            break
        case Qt.Key_Up:
            target = view.cellNear(cell, width / 2, -focusOffset) || view.cellBeyondGap(cell, -1)
            if (!target) {
                view.topEdgeReached()
                return
            }
            break
        }
        if (!target)
            return
        showKeyboardFocus(true)
        // Selected before it takes the keyboard: a screen reader reads the card's state as
        // the focus arrives.
        if (shift && target.canSelectRange) {
            target.selectRangeFromFirstSelected()
        } else {
            selection.replace([target.entryId])
            selection.currentEntryId = target.entryId
        }
        target.forceActiveFocus()
        view.showCell(target)
    }

    onClicked: mouse => {
        if (!selection || mouse.x < 0 || mouse.y < 0)
            return
        cell.showKeyboardFocus(false)
        selection.indicateDocumentBeingMoved = false
        // Selected before it takes the keyboard, as the arrows do.
        if (mouse.button === Qt.LeftButton)
            toggleSelect(mouse.modifiers)
        cell.forceActiveFocus()
        if (view && !isFolderTile)
            view.showCell(cell)
        if (mouse.button !== Qt.LeftButton)
            openContextMenu(Qt.point(mouse.x, mouse.y))
    }
    onDoubleClicked: mouse => {
        if (!entry || mouse.button !== Qt.LeftButton)
            return
        selection.indicateDocumentBeingMoved = false
        if (isDownloading)
            return
        if (!canSelectRange) {
            cell.activated(entry)
            return
        }
        if (isFolder && selection.isCut && selection.isCopied(entryId)) {
            selection.invalidMoveIntoSelf(entry)
            return
        }
        selection.replace([entryId])
        selection.currentEntryId = entryId
        cell.opened(entry)
    }
    Keys.onSpacePressed: selected ? selection.clear() : selection.add(entryId)
    // With a selection the window's delete action takes the key first; without one the key
    // is for the card the keyboard was walked to, drawn as focused, which the walk left
    // unselected. A card that only kept the keyboard after a click is not drawn so: Delete
    // there would take away what the person did not see marked.
    Keys.onDeletePressed: {
        if (entry && view && view.deleteKeyPressed && view.keyboardFocusShown === true)
            view.deleteKeyPressed(entryId)
    }
    Keys.onReturnPressed: cell.activated(entry)
    Keys.onEnterPressed: cell.activated(entry)
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Left || event.key === Qt.Key_Right
                || event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            moveFocus(event.key, event.modifiers)
            event.accepted = true
        } else if (event.key === Qt.Key_Menu) {
            openContextMenu(Qt.point(width / 2, height / 2))
            event.accepted = true
        }
    }

    onRenamingChanged: {
        if (renaming) {
            nameField.text = entry ? entry.visibleName : ""
            nameField.selectAll()
            nameField.forceActiveFocus()
        }
    }
    // Ends a rename from the field's own keys. The keyboard goes back to the cell: the field,
    // hidden, would keep it, and the grid's keys (Escape, the arrows, Delete) would reach
    // nothing.
    function endRenameFromKeys(keep) {
        if (keep)
            updateVisibleName(nameField.text)
        else
            selection.renameId = ""
        cell.forceActiveFocus()
    }
    // The list's rows share these cells but draw no keyboard frame.
    function showKeyboardFocus(shown) {
        if (view && view.keyboardFocusShown !== undefined)
            view.keyboardFocusShown = shown
    }
    onActiveFocusChanged: {
        if (activeFocus && view && view.lastFocusedId !== undefined && entryId !== "")
            view.lastFocusedId = entryId
    }
    onSelectedChanged: {
        if (!selected && renaming)
            updateVisibleName(nameField.text)
    }

    // What a drag of the cell moves; the window's drop manager draws the dragged picture.
    Item {
        id: dragProxy
        objectName: "dragProxy"
        width: 1
        height: 1
        Drag.active: cell.drag.active
        Drag.dragType: Drag.Internal
        Drag.keys: ["text/x-corvantine-entries"]
        Drag.source: cell
        Drag.hotSpot: Qt.point(0, 0)
    }
    // The dragged point is the pointer's.
    onPressed: mouse => {
        dragProxy.x = mouse.x
        dragProxy.y = mouse.y
    }
    // Released while dragging: the drop comes before the drag ends, as it ends with the
    // press.
    onReleased: {
        if (dragProxy.Drag.active)
            dragProxy.Drag.drop()
    }
    drag.onActiveChanged: {
        if (!drag.active)
            return
        if (renaming)
            return
        if (!selected)
            selectEntry()
        if (view)
            view.dragStarted(cell)
    }

    // The name field of a rename, in place of the name.
    TextField {
        id: nameField
        objectName: "renameField"
        visible: cell.renaming
        z: 2
        width: parent.width - 2 * NavigatorValues.baseMargin
        x: NavigatorValues.baseMargin
        // On a document, over the name and the spacing around it, so that the page count
        // below stays in view and the frame leaves the letters' descenders clear.
        y: cell.isFolderTile ? (parent.height - height) / 2
                             : documentTexts.y + documentName.y - documentTexts.spacing / 2
        height: cell.isFolderTile ? implicitHeight : documentName.height + documentTexts.spacing
        topPadding: cell.isFolderTile ? undefined : 0
        bottomPadding: cell.isFolderTile ? undefined : 0
        font.pixelSize: NavigatorValues.fontSizeLarge
        Keys.onReturnPressed: cell.endRenameFromKeys(true)
        Keys.onEnterPressed: cell.endRenameFromKeys(true)
        Keys.onEscapePressed: cell.endRenameFromKeys(false)
        Keys.onUpPressed: cursorPosition = 0
        Keys.onDownPressed: cursorPosition = length
    }

    // Folder tile.
    Rectangle {
        id: folderTile
        visible: cell.isFolderTile
        anchors.fill: parent
        anchors.margins: NavigatorValues.baseMargin / 2
        radius: 8
        color: cell.selected || cell.blinking ? "#2b2b2b" : (cell.containsMouse || folderDrop.containsDrag ? "#d9d9d9" : "#ececec")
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
                color: cell.selected ? "white" : (cell.entry && cell.entry.size > 0 ? "#555555" : "transparent")
                border.width: 2
                border.color: cell.selected ? "white" : "#555555"
            }
            Label {
                width: parent.width - 80 - (folderStatus.visible ? folderStatus.width : 0)
                visible: !cell.renaming
                text: cell.entryName + (cell.isPinned ? " \u2605" : "")
                      + (cell.entry && cell.entry.tags && cell.entry.tags.length > 0 ? " \u2302" : "")
                elide: Text.ElideMiddle
                font.pixelSize: NavigatorValues.fontSizeLarge
                color: cell.textColor
            }
            EntryStatusItem {
                id: folderStatus
                anchors.verticalCenter: parent.verticalCenter
                entry: cell.entry
                loggedIn: cell.loggedIn
                selected: cell.selected
                // While an accepted drag hovers: move here for entries, upload for files.
                iconOverride: folderDrop.containsDrag && folderDrop.accepting
                              ? (folderDrop.draggingFiles ? "\u21e1" : "\u2192") : ""
            }
        }

        // Dragged entries and files go into the folder; hovering opens it after a while.
        DropArea {
            id: folderDrop
            objectName: "folderDrop"
            anchors.fill: parent
            enabled: cell.isFolderTile
            property bool accepting: false
            property bool draggingFiles: false
            onEntered: drag => {
                draggingFiles = drag.hasUrls
                accepting = cell.helpers !== null && !cell.helpers.inTrash
                            && drag.source !== cell
                            && (drag.hasUrls || drag.keys.indexOf("text/x-corvantine-entries") >= 0)
                drag.accepted = accepting
                if (accepting)
                    autoOpen.restart()
            }
            onExited: {
                accepting = false
                autoOpen.stop()
            }
            onDropped: drop => {
                autoOpen.stop()
                accepting = false
                if (!cell.helpers || cell.helpers.inTrash)
                    return
                const dragged = drop.source && drop.source.selection ? drop.source.selection.ids : null
                const accepted = cell.helpers.dropOnFolder(cell.entryId, drop, dragged)
                drop.accepted = accepted
                if (accepted) {
                    cell.selection.droppedFolderId = cell.entryId
                    blink.restart()
                }
            }
        }
        Timer {
            id: autoOpen
            interval: NavigatorValues.autoOpenDelay
            onTriggered: {
                blink.restart()
                cell.opened(cell.entry)
            }
        }
    }

    SequentialAnimation {
        id: blink
        PropertyAction { target: cell; property: "blinking"; value: true }
        PauseAnimation { duration: 200 }
        PropertyAction { target: cell; property: "blinking"; value: false }
    }
    function blinkIfDroppedOn() {
        if (isFolderTile && selection && entryId !== "" && selection.droppedFolderId === entryId)
            blink.restart()
    }
    Component.onCompleted: blinkIfDroppedOn()
    // A folder tile is handed another folder as the block scrolls: what it showed of the
    // previous one ends, and the keyboard, which followed that folder, goes back to the view.
    onEntryIdChanged: {
        if (!isFolderTile)
            return
        autoOpen.stop()
        blink.stop()
        blinking = false
        folderDrop.accepting = false
        if (activeFocus && view) {
            // Inside the view's focus scope the tile would stay its focused child.
            focus = false
            view.forceActiveFocus()
        }
        blinkIfDroppedOn()
    }

    // Document cell: the cover and the texts below it.
    Column {
        id: documentTexts
        visible: !cell.isFolderTile && cell.gridLook
        anchors.fill: parent
        anchors.margins: NavigatorValues.navigatorContentGridItemMargin
        spacing: 4
        Item {
            id: coverArea
            width: parent.width
            height: Math.max(0, parent.height - NavigatorValues.navigatorGridBottomItemHeight + NavigatorValues.navigatorContentGridItemMargin)

            Rectangle {
                objectName: "coverShadow"
                x: 3; y: 3
                width: cover.width; height: cover.height
                color: "#40000000"
                opacity: cell.containsMouse ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 200 } }
            }
            Rectangle {
                id: cover
                objectName: "cover"
                anchors.fill: parent
                clip: true
                radius: cell.entry && cell.entry.kindReflows ? 4 : 0
                color: "white"
                border.width: cell.selected ? 4 : 2
                border.color: cell.selected ? "#1a1a1a" : "#b3b3b3"

                PageThumbnail {
                    id: thumbnail
                    objectName: "coverThumbnail"
                    anchors.fill: parent
                    anchors.margins: cover.border.width
                    // Not bound to `visible`, which is false while a document hides the
                    // library: the thumbnail would drop its document then, miss the new
                    // picture drawn when the document closes and come back with the old one
                    // from the image cache.
                    readonly property bool showsPage: !cell.lockedByPassword && !cell.isFolder
                    visible: showsPage
                    opacity: cell.moving ? 0.5 : 1
                    document: showsPage ? cell.entry : null
                    page: cell.getCoverPage()
                    providerName: cell.helpers ? cell.helpers.thumbnailProvider : "Thumbnail"
                }
                // Drawn, not a glyph: the program's fonts carry no padlock.
                Item {
                    objectName: "padlock"
                    anchors.centerIn: parent
                    visible: cell.lockedByPassword
                    width: Math.round(parent.width * 0.15)
                    height: Math.round(width * 1.3)
                    Rectangle {
                        width: parent.width * 0.66
                        height: parent.height * 0.62
                        anchors.horizontalCenter: parent.horizontalCenter
                        radius: width / 2
                        color: "transparent"
                        border.width: Math.max(2, Math.round(parent.width * 0.14))
                        border.color: "#4d4d4d"
                    }
                    Rectangle {
                        width: parent.width
                        height: parent.height * 0.58
                        anchors.bottom: parent.bottom
                        radius: Math.round(parent.width * 0.1)
                        color: "#4d4d4d"
                    }
                }
                Label {
                    // The kind of file while no thumbnail is there.
                    anchors.centerIn: parent
                    visible: thumbnail.visible && thumbnail.status !== Image.Ready && !thumbnail.showsError
                    text: cell.entry && cell.entry.kindBadge ? cell.entry.kindBadge : ""
                    color: "#8c8c8c"
                }
                Rectangle {
                    objectName: "notSyncing"
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: notSyncingLabel.implicitHeight + NavigatorValues.baseMargin
                    visible: cell.entry !== null && (cell.entry.status & 128) !== 0
                    color: "#e6e6e6"
                    Label {
                        id: notSyncingLabel
                        anchors.centerIn: parent
                        text: "\u2601 " + qsTr("Not syncing")
                        font.pixelSize: NavigatorValues.fontSizeSmall
                    }
                }
                Row {
                    objectName: "coverTags"
                    anchors.bottom: parent.bottom
                    anchors.left: parent.left
                    anchors.margins: NavigatorValues.baseMargin / 2
                    spacing: 4
                    visible: cell.width > 200 * NavigatorValues.scale
                    Repeater {
                        model: cell.entry && cell.entry.tags ? cell.entry.tags.slice(0, 3) : []
                        delegate: Rectangle {
                            width: tagText.implicitWidth + 8
                            height: tagText.implicitHeight + 4
                            radius: height / 2
                            color: "#ececec"
                            Label {
                                id: tagText
                                anchors.centerIn: parent
                                text: modelData
                                font.pixelSize: NavigatorValues.fontSizeSmall * 0.8
                            }
                        }
                    }
                }
            }
        }
        Row {
            id: documentName
            width: parent.width
            spacing: 6
            Label {
                width: parent.width - documentStatus.width - (newMark.visible ? newMark.width + 6 : 0) - 6
                // Hidden, not taken out of the row: the row's height is the name field's,
                // which a row without the name would shrink to nothing.
                opacity: cell.renaming ? 0 : 1
                text: cell.entryName
                elide: Text.ElideMiddle
                font.pixelSize: NavigatorValues.fontSizeLarge
                font.bold: cell.selected
            }
            Rectangle {
                id: newMark
                objectName: "newMark"
                anchors.verticalCenter: parent.verticalCenter
                visible: cell.entry !== null && cell.entry.isNew === true
                width: 10; height: 10; radius: 5
                color: "#1a1a1a"
            }
            EntryStatusItem {
                id: documentStatus
                entry: cell.entry
                loggedIn: cell.loggedIn
                selected: cell.selected
            }
        }
        Item {
            width: parent.width
            height: subtext.implicitHeight
            Row {
                spacing: 6
                visible: !cell.isSyncing && !cell.isExporting
                Label {
                    id: subtext
                    objectName: "entrySubtext"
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
            EntryProgress {
                anchors.verticalCenter: parent.verticalCenter
                visible: cell.isSyncing || cell.isExporting
                entry: cell.entry
            }
        }
    }
    // Where the keyboard is while it moves among the cards: around the whole cell, apart from
    // the selection's mark on the cover.
    Rectangle {
        objectName: "keyboardFocusFrame"
        anchors.fill: parent
        anchors.margins: 2
        z: 2
        visible: cell.activeFocus && !cell.renaming && cell.view !== null
                 && cell.view.keyboardFocusShown === true
        color: "transparent"
        border.width: 2
        border.color: "#2b2b2b"
        radius: 4
    }
}
