import QtQuick
import QtQuick.Controls
import client.navigator
import com.corvantine 1.0

// Every tagged page, document and folder, narrowed by a bar of tag chips, in three tabs.
Item {
    id: tagsView

    enum Tab { All, Page, Document }

    property var library: null
    property var selection: null
    property var helpers: null
    property var controller: null
    // The window's action manager, whose page actions the action row offers.
    property var actions: null
    // Opens the window's routes (open(route, properties)): the window of every tag.
    property var windowNavigator: null
    property var selectedTags: []
    property var allTags: []
    property var taggedPages: []
    property var documents: []
    property var mixed: []
    property var pageTagSelection: null
    property int currentTab: TagsView.All
    property bool modelsBuilt: false
    readonly property var currentModel: currentTab === TagsView.Page ? taggedPages
                                      : (currentTab === TagsView.Document ? documents : mixed)

    signal folderOpened(var id)
    signal documentOpened(var entry, int page)

    LibraryNavigator {
        id: documentNavigator
        library: tagsView.library
        filter: LibraryView.Tags | LibraryView.Documents
        isMoving: false
        ignoreParent: true
        updateInterval: 250
        filterTags: tagsView.selectedTags
        onEntryIdsChanged: {
            if (!tagsView.visible)
                return
            if (tagsView.selection) {
                for (const id of tagsView.selection.ids) {
                    if (!tagsView.library.entryForId(id))
                        tagsView.selection.remove(id)
                }
            }
            tagsView.updateModels()
        }
    }
    LibraryNavigator {
        id: folderNavigator
        library: tagsView.library
        filter: LibraryView.Tags | LibraryView.Collections
        isMoving: false
        ignoreParent: true
        updateInterval: documentNavigator.updateInterval
        filterTags: tagsView.selectedTags
    }

    Timer {
        id: firstBuild
        interval: 100
        onTriggered: tagsView.buildModels()
    }

    function tagMap() {
        const map = {}
        for (const tag of selectedTags)
            map[tag] = 1
        return map
    }

    function buildModels() {
        if (!library)
            return
        const pages = TagUtils.filter(library.taggedPages(), tagMap())
        pages.sort((a, b) => b.timestamp - a.timestamp)
        const docs = documentNavigator.entryIdsWithExtraInfo()
        const all = docs.concat(pages)
        all.sort((a, b) => b.timestamp - a.timestamp)
        taggedPages = pages
        documents = docs
        mixed = all
        allTags = library.tagLabels(true)
        modelsBuilt = true
    }

    function updateModels() {
        if (!visible)
            return
        if (!modelsBuilt)
            firstBuild.restart()
        else
            buildModels()
    }

    function clearSelections() {
        if (selection)
            selection.clear()
        pageTagSelection = null
    }

    function togglePage(index) {
        const map = Object.assign({}, pageTagSelection || {})
        map[index] = !map[index]
        pageTagSelection = Object.values(map).some(value => value) ? map : null
    }

    onVisibleChanged: {
        if (visible) {
            currentTab = TagsView.All
            updateModels()
            forceActiveFocus()
        } else {
            pageTagSelection = null
        }
    }
    onSelectedTagsChanged: {
        documentNavigator.updateNow()
        folderNavigator.updateNow()
        updateModels()
    }
    onCurrentTabChanged: clearSelections()
    Keys.onEscapePressed: clearSelections()

    readonly property bool pagesOnlySelected: pageTagSelection !== null
                                              && (!selection || selection.size === 0)

    Column {
        anchors.fill: parent
        spacing: NavigatorValues.baseMargin

        // While pages but no documents are selected, the page actions replace the tag bar.
        Row {
            objectName: "pageActionBar"
            visible: tagsView.pagesOnlySelected
            spacing: NavigatorValues.baseMargin
            Button {
                objectName: "pageActionCancel"
                text: qsTr("Cancel")
                onClicked: tagsView.clearSelections()
            }
            ActionRow {
                actions: tagsView.actions
                selection: tagsView.selection
            }
        }

        Flow {
            id: tagBar
            objectName: "tagBar"
            visible: !tagsView.pagesOnlySelected
            width: parent.width
            spacing: NavigatorValues.baseMargin
            Repeater {
                model: tagsView.allTags
                delegate: Button {
                    objectName: "tagChip:" + modelData
                    text: modelData
                    checkable: true
                    checked: tagsView.selectedTags.indexOf(modelData) >= 0
                    onClicked: tagsView.selectedTags = TagUtils.toggledInList(tagsView.selectedTags, modelData)
                }
            }
            // The chips wrap onto as many rows as they need; the window lists every tag in
            // one scrolling column.
            Button {
                objectName: "allTagsButton"
                visible: tagsView.allTags.length > 0
                text: qsTr("All tags")
                flat: true
                onClicked: TagUtils.openAllTagsWindow(tagsView.windowNavigator, tagsView.selectedTags,
                                                      tagsView.allTags,
                                                      tag => tagsView.selectedTags = TagUtils.toggledInList(tagsView.selectedTags, tag),
                                                      () => tagsView.forceActiveFocus())
            }
        }

        TabBar {
            id: tabs
            objectName: "tagTabs"
            visible: tagsView.modelsBuilt
            currentIndex: tagsView.currentTab
            onCurrentIndexChanged: tagsView.currentTab = currentIndex
            TabButton { text: qsTr("All"); width: 200 * NavigatorValues.scale }
            TabButton {
                objectName: "pagesTab"
                text: qsTr("Pages (%0)").replace("%0", tagsView.taggedPages.length)
                width: 230 * NavigatorValues.scale
            }
            TabButton {
                objectName: "documentsTab"
                text: qsTr("Documents (%0)").replace("%0", documentNavigator.entryIds.length)
                width: 270 * NavigatorValues.scale
            }
        }

        Grid {
            id: folderRow
            objectName: "taggedFolders"
            visible: tagsView.currentTab === TagsView.All
            columns: Math.max(1, Math.floor(parent.width / NavigatorValues.navigatorFolderItemWidth))
            Repeater {
                model: folderNavigator.entryIds
                delegate: ContentEntriesGridItem {
                    width: NavigatorValues.navigatorFolderItemWidth
                    library: tagsView.library
                    selection: tagsView.selection
                    helpers: tagsView.helpers
                    entryId: modelData
                    isFolderTile: true
                    onOpened: entry => tagsView.folderOpened(entry.id)
                }
            }
        }

        GridView {
            id: cells
            objectName: "taggedItems"
            width: parent.width
            height: parent.height - y
            clip: true
            model: tagsView.currentModel
            readonly property size cellSize: tagsView.helpers
                ? tagsView.helpers.calculateGridItemSize(width - 1, 0, true) : Qt.size(200, 300)
            cellWidth: cellSize.width
            cellHeight: cellSize.height
            delegate: Loader {
                width: cells.cellWidth
                height: cells.cellHeight
                readonly property var item: modelData
                readonly property int itemIndex: index
                sourceComponent: modelData.isPage ? pageCell : documentCell
            }
        }

        Label {
            objectName: "noTagsMessage"
            width: parent.width
            wrapMode: Text.WordWrap
            visible: tagsView.modelsBuilt && tagsView.currentModel.length === 0
            text: TagUtils.getNoTagsMessage(tagsView.selectedTags)
        }
    }

    Component {
        id: documentCell
        ContentEntriesGridItem {
            library: tagsView.library
            selection: tagsView.selection
            helpers: tagsView.helpers
            entryId: item.documentId
            onClicked: {}
            onOpened: entry => tagsView.documentOpened(entry, entry.lastOpenedPage)
        }
    }

    // A tagged page: the page of its document with the document's name and page number.
    Component {
        id: pageCell
        MouseArea {
            readonly property var document: tagsView.library ? tagsView.library.entryForId(item.documentId) : null
            readonly property bool selected: tagsView.pageTagSelection !== null && tagsView.pageTagSelection[itemIndex] === true
            objectName: "taggedPage:" + (document ? document.visibleName : "") + ":" + item.page
            onClicked: tagsView.togglePage(itemIndex)
            onDoubleClicked: {
                if (tagsView.controller)
                    tagsView.controller.setLastOpenedPage(item.documentId, item.page)
                tagsView.documentOpened(document, item.page)
            }
            Column {
                anchors.fill: parent
                anchors.margins: NavigatorValues.navigatorContentGridItemMargin
                spacing: 4
                Rectangle {
                    width: parent.width
                    height: parent.height - NavigatorValues.navigatorGridBottomItemHeight + NavigatorValues.navigatorContentGridItemMargin
                    border.width: parent.parent.selected ? 4 : 2
                    border.color: parent.parent.selected ? "#1a1a1a" : "#b3b3b3"
                    Label {
                        anchors.centerIn: parent
                        text: qsTr("Page %1").arg(item.page + 1)
                        color: "#8c8c8c"
                    }
                }
                Label {
                    width: parent.width
                    elide: Text.ElideMiddle
                    text: parent.parent.document ? parent.parent.document.visibleName : ""
                    font.pixelSize: NavigatorValues.fontSizeLarge
                }
                Label {
                    text: item.tags.join(", ")
                    font.pixelSize: NavigatorValues.fontSizeSmall
                    color: "#666666"
                }
            }
        }
    }
}
