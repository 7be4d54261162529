import QtQuick
import QtQuick.Controls
import client.navigator
import com.corvantine 1.0

// The filters of the navigator: My files, the file types, favorites, tags and the trash, and
// at its foot the line on sync.
// Up and Down walk them from the keyboard, Return chooses one and Right goes on to the grid.
FocusScope {
    id: sidebar

    property var navigator: null
    property var currentDirectoryId: ""
    property int filter: LibraryView.Documents
    property var trashId: "trash"
    readonly property var items: [
        { title: qsTr("My files"), filter: LibraryView.Documents, directory: "" },
        { title: qsTr("Notebooks"), filter: LibraryView.NativeDocuments, directory: "" },
        { title: qsTr("PDFs"), filter: LibraryView.PDFs, directory: "" },
        { title: qsTr("Ebooks"), filter: LibraryView.Ebooks, directory: "" },
        { title: qsTr("Favorites"), filter: LibraryView.Pinned | LibraryView.Documents, directory: "" },
        { title: qsTr("Tags"), filter: LibraryView.Tags, directory: "" },
        { title: qsTr("Trash"), filter: LibraryView.Documents, directory: "trash" },
    ]
    readonly property alias focusRing: ring

    // One stop of the window's Tab order; the arrows walk the filters inside it.
    activeFocusOnTab: true

    // Right from the sidebar: the grid (or the search results) takes the keys.
    signal leftToContent()

    function isCurrent(item) {
        if (item.directory === "trash")
            return String(currentDirectoryId) === String(trashId)
        if (item.filter === LibraryView.Documents)
            return filter === LibraryView.Documents && String(currentDirectoryId) !== String(trashId)
        return filter === item.filter
    }

    function choose(item) {
        navigator.setTopLevel(item.filter, item.directory === "trash" ? trashId : "")
    }

    Rectangle {
        anchors.fill: parent
        color: "#f5f5f5"
        // A click beside the filters drops the keyboard highlight.
        MouseArea {
            anchors.fill: parent
            onClicked: ring.index = -1
        }
    }

    Column {
        anchors.fill: parent
        anchors.topMargin: NavigatorValues.contentMargin
        Repeater {
            id: itemRepeater
            model: sidebar.items
            onItemAdded: sidebar.rebuildRing()
            delegate: ItemDelegate {
                id: filterItem
                objectName: "sidebar:" + modelData.title
                width: sidebar.width
                text: modelData.title
                focusPolicy: Qt.NoFocus
                highlighted: sidebar.isCurrent(modelData)
                readonly property var filterItem: modelData
                onClicked: sidebar.choose(modelData)
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 2
                    visible: ring.current === filterItem
                    color: "transparent"
                    border.width: 2
                    border.color: "#2b2b2b"
                    radius: 4
                }
            }
        }
    }

    SyncStatus {
        objectName: "syncStatus"
        sync: typeof DocumentSync === "undefined" ? null : DocumentSync
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    function rebuildRing() {
        const list = []
        for (let i = 0; i < itemRepeater.count; ++i)
            list.push(itemRepeater.itemAt(i))
        ring.model = list
    }

    FocusHandler {
        id: ring
        objectName: "sidebarFocus"
        focus: true
        orientation: Qt.Vertical
        accessibleSelectable: true
        accessibleSelected: item => !!item && sidebar.isCurrent(item.filterItem)
        onActivated: current => { if (current) sidebar.choose(current.filterItem) }
    }
    // The ring leaves the keys of the other direction to its parent.
    Keys.onRightPressed: leftToContent()
}
