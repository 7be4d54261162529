import QtQuick
import QtQuick.Controls
import client.navigator
import com.corvantine 1.0

// The breadcrumbs of the current location and the sort choice. The keyboard walks the
// breadcrumbs above the current folder and then the sort button.
FocusScope {
    id: header

    property var entryModel: null
    property var library: null
    property var settings: null
    property var helpers: null
    property var selection: null
    property bool viewEmpty: false
    readonly property bool inTrash: entryModel !== null && library !== null
                                    && String(entryModel.rootDirectoryId) === String(library.trashId)
    readonly property alias sortButton: sortButton
    readonly property alias focusRing: ring

    // A breadcrumb was chosen from the keyboard: the grid takes the keys again.
    signal crumbActivated()

    height: NavigatorValues.navigationHeaderBarHeight
    // One stop of the window's Tab order while it has a breadcrumb or the sort choice to
    // offer; the arrows walk them inside it.
    activeFocusOnTab: sortButton.visible || crumbRepeater.count > 1

    Row {
        id: crumbs
        objectName: "breadcrumbs"
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        spacing: NavigatorValues.baseMargin
        Repeater {
            id: crumbRepeater
            model: header.entryModel ? header.entryModel.pathNames : []
            onItemAdded: header.rebuildRing()
            onItemRemoved: header.rebuildRing()
            delegate: PathItem {
                id: crumb
                keyboardCurrent: ring.current === crumb
                first: index === 0
                last: index === header.entryModel.pathNames.length - 1
                targetId: header.entryModel.pathIds[index]
                entryModel: header.entryModel
                helpers: header.helpers
                selection: header.selection
                text: index === 0
                      ? NavigatorValues.locationName(header.entryModel.filter,
                                                     header.entryModel.rootDirectoryId,
                                                     header.library ? header.library.trashId : "trash")
                      : modelData
                onActivated: id => header.entryModel.navigateTo(id)
            }
        }
    }

    // Every breadcrumb but the current folder's, then the sort button.
    function rebuildRing() {
        const items = []
        for (let i = 0; i < crumbRepeater.count - 1; ++i) {
            const item = crumbRepeater.itemAt(i)
            if (item)
                items.push(item)
        }
        items.push(sortButton)
        ring.model = items
    }

    FocusHandler {
        id: ring
        objectName: "breadcrumbFocus"
        focus: true
        orientation: Qt.Horizontal
        accessibleRole: told === sortButton ? Accessible.ButtonMenu : Accessible.Link
        accessibleName: item => item === sortButton ? sortButton.currentLabel
                                                    : (item ? item.text : "")
        accessibleDescription: item => item === sortButton ? sortButton.title : ""
        onActivated: current => {
            if (current === sortButton) {
                sortButton.openMenu()
            } else if (current) {
                header.entryModel.navigateTo(current.targetId)
                header.crumbActivated()
            }
        }
    }

    SortOrderButton {
        id: sortButton
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        settings: header.settings
        // The order the grid shows, wherever it came from.
        currentSortOrderValue: header.entryModel ? header.entryModel.sortOrder : LibraryView.LastModifiedDate
        inTrash: header.inTrash
        focusPolicy: Qt.NoFocus
        // While the ring's stand-in tells it, which holds the focus, it is told once.
        Accessible.ignored: ring.activeFocus && ring.told === sortButton
        highlighted: ring.current === sortButton
        visible: header.entryModel !== null && header.entryModel.filter !== LibraryView.Tags && !header.viewEmpty
        onSortOrderChosen: value => header.entryModel.sortOrder = value
    }
}
