import QtQuick
import QtQuick.Controls
import client.navigator
import com.corvantine 1.0

// The breadcrumbs of the current location and the sort choice.
Item {
    id: header

    property var entryModel: null
    property var library: null
    property var settings: null
    property bool viewEmpty: false
    readonly property bool inTrash: entryModel !== null && library !== null
                                    && String(entryModel.rootDirectoryId) === String(library.trashId)
    readonly property alias sortButton: sortButton

    height: NavigatorValues.navigationHeaderBarHeight

    Row {
        id: crumbs
        objectName: "breadcrumbs"
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        spacing: NavigatorValues.baseMargin
        Repeater {
            model: header.entryModel ? header.entryModel.pathNames : []
            delegate: PathItem {
                first: index === 0
                last: index === header.entryModel.pathNames.length - 1
                text: index === 0
                      ? NavigatorValues.locationName(header.entryModel.filter,
                                                     header.entryModel.rootDirectoryId,
                                                     header.library ? header.library.trashId : "trash")
                      : modelData
                // The elements are the folders above the current one: going there is going
                // up as many times as elements follow.
                onActivated: {
                    for (let step = header.entryModel.pathNames.length - 1; step > index; --step)
                        header.entryModel.navigateUp()
                }
            }
        }
    }

    SortOrderButton {
        id: sortButton
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        settings: header.settings
        inTrash: header.inTrash
        visible: header.entryModel !== null && header.entryModel.filter !== LibraryView.Tags && !header.viewEmpty
        onSortOrderChosen: value => header.entryModel.sortOrder = value
    }
}
