import QtQuick
import QtQuick.Controls
import com.corvantine 1.0

// What an empty view shows: a title and a description for the filter, or the texts that
// the search sets.
Column {
    id: placeholder

    property var entryModel: null
    property var collectionModel: null
    property var library: null
    property string overrideTitle: ""
    property string overrideDescription: ""
    readonly property int effectiveFilter: entryModel && library
        && String(entryModel.currentDirectoryId) === String(library.trashId)
        ? LibraryView.Trashed : (entryModel ? entryModel.filter : LibraryView.None)
    readonly property bool bothEmpty: (!entryModel || entryModel.entryIds.length === 0)
                                      && (!collectionModel || collectionModel.entryIds.length === 0)
    readonly property string title: overrideTitle !== "" ? overrideTitle : NavigatorValues.emptyViewTitle(effectiveFilter)

    objectName: "emptyViewPlaceholder"
    width: (parent ? parent.width : 0) - 2 * NavigatorValues.emptyViewMargin
    spacing: NavigatorValues.baseMargin
    visible: bothEmpty && library !== null && library.isReady
             && effectiveFilter !== LibraryView.Documents && effectiveFilter !== LibraryView.Tags
             && title !== ""

    Label {
        objectName: "emptyViewTitle"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: placeholder.title
        font.pixelSize: NavigatorValues.fontSizeTitle
        font.bold: true
    }
    Label {
        objectName: "emptyViewDescription"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: placeholder.overrideDescription !== "" ? placeholder.overrideDescription
                                                     : NavigatorValues.emptyViewDescription(placeholder.effectiveFilter)
        font.pixelSize: NavigatorValues.fontSizeLarge
        color: "#555555"
    }
}
