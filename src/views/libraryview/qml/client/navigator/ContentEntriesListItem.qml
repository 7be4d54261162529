import QtQuick
import QtQuick.Controls

// A document row of the list view.
ContentEntriesGridItem {
    id: row

    height: NavigatorValues.navigatorContentListItemHeight
    gridLook: false

    Rectangle {
        anchors.fill: parent
        color: row.selected ? "#2b2b2b" : (row.containsMouse ? "#f0f0f0" : "white")
        Row {
            anchors.fill: parent
            anchors.leftMargin: NavigatorValues.contentMargin
            spacing: NavigatorValues.contentMargin
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 40; height: 54
                border.width: 2
                border.color: row.selected ? "white" : "#b3b3b3"
                color: "white"
                clip: true
                PageThumbnail {
                    objectName: "rowThumbnail"
                    anchors.fill: parent
                    anchors.margins: 2
                    // Cropped to the row's small cover; an error shows its icon alone.
                    fillMode: Image.PreserveAspectCrop
                    visible: !row.lockedByPassword
                    document: row.entry
                    page: row.getCoverPage()
                    providerName: row.helpers ? row.helpers.thumbnailProvider : "Thumbnail"
                    errorMessageFunc: function (loadErrorType) { return "" }
                }
            }
            // What is left of the row beside the cover: a long name is elided inside it
            // instead of running over the rows beside it.
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - NavigatorValues.contentMargin
                Label {
                    objectName: "rowName"
                    width: parent.width
                    elide: Text.ElideMiddle
                    text: row.entryName + (row.isPinned ? " \u2605" : "")
                    font.pixelSize: NavigatorValues.fontSizeLarge
                    color: row.selected ? "white" : "#1a1a1a"
                }
                Label {
                    width: parent.width
                    elide: Text.ElideRight
                    text: row.entrySubtext(row.entry)
                    font.pixelSize: NavigatorValues.fontSizeSmall
                    color: row.selected ? "#dddddd" : "#666666"
                }
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: "#d0d0d0"
        }
    }
}
