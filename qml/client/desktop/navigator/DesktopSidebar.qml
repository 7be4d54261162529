import QtQuick
import QtQuick.Controls
import client.navigator
import com.corvantine 1.0

// The filters of the navigator: My files, the file types, favorites, tags and the trash.
Rectangle {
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

    color: "#f5f5f5"

    function isCurrent(item) {
        if (item.directory === "trash")
            return String(currentDirectoryId) === String(trashId)
        if (item.filter === LibraryView.Documents)
            return filter === LibraryView.Documents && String(currentDirectoryId) !== String(trashId)
        return filter === item.filter
    }

    Column {
        anchors.fill: parent
        anchors.topMargin: NavigatorValues.contentMargin
        Repeater {
            model: sidebar.items
            delegate: ItemDelegate {
                objectName: "sidebar:" + modelData.title
                width: sidebar.width
                text: modelData.title
                highlighted: sidebar.isCurrent(modelData)
                onClicked: sidebar.navigator.setTopLevel(modelData.filter,
                                                         modelData.directory === "trash" ? sidebar.trashId : "")
            }
        }
    }
}
