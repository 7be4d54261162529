import QtQuick
import QtQuick.Controls
import common 1.0
import client.navigator
import com.corvantine 1.0
import pefm.libs.library 1.0 as LibraryModule

// The page grid of a document: a cell per page; a click shows that page.
GridView {
    id: pageGrid

    // Whether the grid is shown in place of the page; it holds its pages only then.
    property bool open: false
    // The document whose pages are shown, and the number of the page the view shows.
    property var document: null
    property int pageNumber: 0
    property bool editable: false
    // The document's pages, while the view shows it.
    property string documentId: ""
    // The pages picked, for the page actions.
    property var pageSelection: null
    // The page that a range of picked pages starts from; -1 before the first pick.
    property int pickAnchor: -1
    // The pick was cut or copied: it stays for the paste, and the next page picked starts a
    // new one.
    property bool pickHeld: false
    function letHeldPickGo() {
        if (pickHeld)
            pageSelection.clear()
        pickHeld = false
    }

    // A plain click on a page's cell.
    signal pageChosen(int pageNumber)
    // The cell after the last page was clicked.
    signal addPageAtEnd()

    objectName: "pageGrid"
    visible: open
    clip: true
    cellWidth: 240 * Values.scale * 2
    cellHeight: cellWidth * 1872 / 1404 + Values.buttonHeight
    model: open ? pagePicker : null
    // Opened, the grid shows the page on screen, not the first one: it scrolls to that
    // page once the cells up to it are in.
    // Placed after the grid's own layout of its new model, which would undo it.
    property bool placed: false
    function placeAtShownPage() {
        if (placed || !visible || count <= pageGrid.pageNumber)
            return
        placed = true
        Qt.callLater(() => positionViewAtIndex(pageGrid.pageNumber, GridView.Contain))
    }
    onVisibleChanged: {
        placed = false
        placeAtShownPage()
        currentIndex = pageNumber
    }
    onCountChanged: placeAtShownPage()

    // The keyboard walks the cells: the arrows move among them (the grid's own), Return opens
    // the page, Space picks it or lets it go and Shift+Space picks the pages from the last one
    // picked. The cell under the keyboard takes the focus itself, so that a screen reader is
    // told of each step.
    activeFocusOnTab: true
    keyNavigationEnabled: true
    highlightFollowsCurrentItem: false
    onActiveFocusChanged: if (activeFocus && currentItem) currentItem.forceActiveFocus()
    onCurrentItemChanged: {
        if (activeFocus && currentItem)
            currentItem.forceActiveFocus()
    }
    function pick(number, range) {
        if (!pageSelection)
            return
        letHeldPickGo()
        if (range && pickAnchor >= 0) {
            pageSelection.addRange(pickAnchor, number)
        } else {
            pageSelection.toggle(number)
            pickAnchor = number
        }
    }
    Keys.onPressed: event => {
        if (currentIndex < 0)
            return
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            pageChosen(currentIndex)
            event.accepted = true
        } else if (event.key === Qt.Key_Space) {
            pick(currentIndex, event.modifiers & Qt.ShiftModifier)
            event.accepted = true
        }
    }
    // After the last page, in the place of one more cell: a page added at the end.
    footer: Item {
        width: pageGrid.cellWidth
        height: pageGrid.editable ? pageGrid.cellHeight : 0
        visible: pageGrid.editable
        Button {
            objectName: "addPageCell"
            anchors.horizontalCenter: parent.horizontalCenter
            y: (pageGrid.cellHeight - Values.buttonHeight - height) / 2
            text: qsTr("Add page")
            onClicked: pageGrid.addPageAtEnd()
        }
    }
    PagePickerModel {
        id: pagePicker
        library: LibraryModule.Library
        documentId: pageGrid.documentId
    }
    // A page pasted, moved or deleted lists the pages anew, often twice in a row; the grid
    // stays where it was before the first instead of going back to the first page.
    property real keptContentY: 0
    property bool keepingContentY: false
    function restoreContentY() {
        keepingContentY = false
        const last = originY + contentHeight - height
        contentY = Math.max(originY, Math.min(keptContentY, last))
    }
    Connections {
        target: pagePicker
        function onModelAboutToBeReset() {
            if (!pageGrid.keepingContentY)
                pageGrid.keptContentY = pageGrid.contentY
        }
        function onModelReset() {
            pageGrid.keepingContentY = true
            Qt.callLater(pageGrid.restoreContentY)
        }
    }
    delegate: Item {
        id: cell
        required property int pageNumber
        readonly property bool picked: !!pageGrid.pageSelection
                                       && pageGrid.pageSelection.pages.indexOf(pageNumber) >= 0
        width: pageGrid.cellWidth
        height: pageGrid.cellHeight
        // Told as "Page 3" rather than the bare number below the picture, with whether it is
        // picked for the page actions.
        Accessible.role: Accessible.ListItem
        Accessible.name: qsTr("Page %1").arg(pageNumber + 1)
        Accessible.description: pageNumber === pageGrid.pageNumber ? qsTr("Shown") : ""
        Accessible.focusable: true
        Accessible.selectable: true
        Accessible.selected: picked
        Accessible.onPressAction: pageGrid.pageChosen(pageNumber)
        Accessible.onToggleAction: pageGrid.pick(pageNumber, false)
        PageThumbnail {
            id: thumbnail
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - Values.contentMargin
            height: width * 1872 / 1404
            document: pageGrid.document
            page: pageNumber
        }
        Label {
            id: numberLabel
            anchors.top: thumbnail.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            text: String(pageNumber + 1)
            font.bold: pageNumber === pageGrid.pageNumber
            // The cell's own name says it.
            Accessible.ignored: true
        }
        // A picked page, for the page actions: a frame just inside its edge, which the
        // grid's clip would cut outside it.
        Rectangle {
            objectName: "pickedFrame"
            anchors.fill: thumbnail
            visible: cell.picked
            color: "transparent"
            border.width: 3
            border.color: "#35a7ff"
        }
        // The cell under the keyboard: a line under its number.
        Rectangle {
            objectName: "keyboardFocusLine"
            anchors.top: numberLabel.bottom
            anchors.horizontalCenter: numberLabel.horizontalCenter
            width: Math.max(numberLabel.width, thumbnail.width / 4)
            height: 3
            visible: cell.activeFocus
            color: "#35a7ff"
        }
        // Ctrl picks a page or lets it go, Shift picks the pages from the last one picked;
        // a plain click shows the page.
        MouseArea {
            anchors.fill: parent
            onClicked: mouse => {
                pageGrid.currentIndex = pageNumber
                if (mouse.modifiers & Qt.ControlModifier) {
                    pageGrid.pick(pageNumber, false)
                } else if ((mouse.modifiers & Qt.ShiftModifier) && pageGrid.pickAnchor >= 0) {
                    pageGrid.pick(pageNumber, true)
                } else {
                    pageGrid.pageChosen(pageNumber)
                }
            }
        }
    }
}
