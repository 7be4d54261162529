import QtQuick
import QtQuick.Controls
import com.corvantine 1.0

// The search overlay of the navigator: a field over the folders and documents of the whole
// tree of the current location whose names contain the term.
Rectangle {
    id: search

    property var library: null
    property var entryModel: null
    property var selection: null
    property var helpers: null
    property alias searchTerm: field.text
    property int entryModelFilter: LibraryView.Documents
    readonly property alias librarySearchEntries: documentSearch
    readonly property alias librarySearchCollections: folderSearch
    readonly property alias view: results

    signal entryClicked(var entry)
    signal entryDoubleClicked(var entry)
    signal entryPressAndHold(var entry)
    signal closed()

    color: "white"
    visible: false

    function show() {
        field.text = ""
        visible = true
        field.forceActiveFocus()
    }
    function hide() {
        field.focus = false
        visible = false
        field.text = ""
        closed()
    }

    LibrarySearch {
        id: documentSearch
        filter: search.entryModelFilter
        currentDirectoryId: search.entryModel ? search.entryModel.rootDirectoryId : ""
        sortOrder: LibraryView.Alphabetically
        searchTerm: field.text
        library: search.visible ? search.library : null
        updateInterval: 250
        onLibraryChanged: updateNow()
    }
    LibrarySearch {
        id: folderSearch
        filter: (documentSearch.filter === LibraryView.Documents || (documentSearch.filter & LibraryView.Pinned))
                ? (LibraryView.Collections | (documentSearch.filter & LibraryView.Pinned)) : LibraryView.None
        currentDirectoryId: documentSearch.currentDirectoryId
        sortOrder: documentSearch.sortOrder
        searchTerm: documentSearch.searchTerm
        library: documentSearch.library
        updateInterval: documentSearch.updateInterval
        onLibraryChanged: updateNow()
    }

    readonly property var resultIds: folderSearch.entryIds.concat(documentSearch.entryIds)
    onResultIdsChanged: results.setEntries(resultIds)

    Column {
        anchors.fill: parent
        anchors.margins: NavigatorValues.contentMargin
        spacing: NavigatorValues.baseMargin

        Row {
            width: parent.width
            TextField {
                id: field
                objectName: "searchField"
                width: parent.width - closeButton.width
                font.pixelSize: NavigatorValues.fontSizeTitle
                placeholderText: qsTr("Search for an item")
                Keys.onEscapePressed: search.hide()
                // Return opens the one entry found; the term typed last counts, even before
                // the search's own pause after typing has passed.
                onAccepted: {
                    documentSearch.updateNow()
                    folderSearch.updateNow()
                    if (search.resultIds.length === 1 && search.library)
                        search.openResult(search.library.entryForId(search.resultIds[0]))
                }
            }
            Button {
                id: closeButton
                objectName: "searchCloseButton"
                text: NavigatorValues.iconClose
                // A screen reader would read the icon font's glyph out as a character.
                Accessible.name: qsTr("Close")
                font.family: NavigatorValues.iconFont
                font.pixelSize: NavigatorValues.iconSize
                flat: true
                onClicked: search.hide()
            }
        }
        Label {
            objectName: "searchResultsTitle"
            text: qsTr("Search results")
            visible: field.text !== "" && !noResults.visible
            font.bold: true
            font.pixelSize: NavigatorValues.fontSizeLarge
        }
        Item {
            width: parent.width
            height: parent.height - y
            EntryGridView {
                id: results
                objectName: "searchResultsGrid"
                anchors.fill: parent
                visible: field.text !== ""
                library: search.library
                selection: search.selection
                helpers: search.helpers
                canSelectRange: false
                onEntryOpened: entry => search.openResult(entry)
                onEntryActivated: entry => search.openResult(entry)
            }
            Column {
                id: noResults
                objectName: "searchNoResults"
                anchors.centerIn: parent
                width: parent.width - 2 * NavigatorValues.emptyViewMargin
                visible: field.text !== "" && documentSearch.entryIds.length === 0
                         && folderSearch.entryIds.length === 0
                spacing: NavigatorValues.baseMargin
                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Find what you're looking for")
                    font.pixelSize: NavigatorValues.fontSizeTitle
                    font.bold: true
                }
                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Please try again with different spelling, or try a new search.")
                    font.pixelSize: NavigatorValues.fontSizeLarge
                }
            }
        }
    }

    // A document opens its folder with the document selected; a folder opens itself. The
    // search goes first: going, it gives the grid the keyboard, which what the entry opens
    // (its page, the password dialog of a locked one) then takes. Gone after the opening,
    // it took the keyboard back to the grid behind the page or the dialog.
    function openResult(entry) {
        if (!entry || !entryModel)
            return
        hide()
        if (entry.type === 2) {
            entryModel.navigateTo(entry.id)
        } else {
            entryModel.navigateTo(entry.parentId)
            if (selection)
                selection.replace([String(entry.id)])
        }
        entryDoubleClicked(entry)
    }
}
