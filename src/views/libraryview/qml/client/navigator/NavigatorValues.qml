pragma Singleton
import QtQuick
import com.corvantine 1.0

// The navigator's layout constants and the texts that depend on the library view's filter.
QtObject {
    readonly property real scale: 0.5
    readonly property real baseMargin: 16 * scale
    readonly property real contentMargin: 2 * baseMargin
    readonly property real navigationHeaderBarHeight: 128 * scale
    readonly property real navigatorFolderItemHeight: 112 * scale
    readonly property real navigatorFolderItemWidth: 327 * scale
    readonly property real navigatorContentGridItemWidth: 360 * scale
    readonly property real navigatorContentGridItemMargin: 20 * scale
    readonly property real navigatorGridBottomItemHeight: 110 * scale
    readonly property real navigatorContentListItemHeight: 160 * scale
    readonly property real navigatorHeaderSpacing: 40 * scale
    readonly property real navigatorToolButtonHeight: 80 * scale
    readonly property real navigatorSidebarWidth: 350 * scale
    readonly property real emptyViewMargin: 60 * scale
    readonly property int minGridColumns: 2
    readonly property int maxGridColumns: 16
    readonly property int minFolderWidth: Math.ceil(0.75 * navigatorFolderItemWidth)
    readonly property int maxFolderWidth: 2 * navigatorFolderItemWidth
    readonly property real aspectDevice: 1872 / 1404
    readonly property int autoOpenDelay: 1500
    readonly property int popupTimeout: 4000
    readonly property real fontSizeLarge: 30 * scale
    readonly property real fontSizeTitle: 44 * scale
    readonly property real fontSizeSmall: 22 * scale
    // The program's icon font (":icomoon_clients.ttf") and the glyphs the buttons draw with it.
    readonly property string iconFont: "FontAwesome"
    readonly property real iconSize: 32 * scale
    readonly property string iconSearch: "\uf002"
    readonly property string iconStar: "\uf005"
    readonly property string iconStarOutline: "\uf006"
    readonly property string iconClose: "\uf00d"

    function filterTitle(filter) {
        if (filter === (LibraryView.Pinned | LibraryView.Documents) || filter === LibraryView.Pinned)
            return qsTr("Favorites")
        switch (filter) {
        case LibraryView.Documents:
        case LibraryView.AllEntries: return qsTr("My files")
        case LibraryView.NativeDocuments: return qsTr("Notebooks")
        case LibraryView.PDFs: return qsTr("PDFs")
        case LibraryView.Ebooks: return qsTr("Ebooks")
        case LibraryView.Tags: return qsTr("Tags")
        case LibraryView.Trashed: return qsTr("Trash")
        case LibraryView.Collections: return qsTr("Folders")
        }
        return ""
    }

    // "Trash" for the trash, else the filter's title ("My files" for Documents).
    function locationName(filter, directoryId, trashId) {
        if (String(directoryId) === String(trashId))
            return qsTr("Trash")
        return filterTitle(filter)
    }

    function emptyViewTitle(filter) {
        if (filter === (LibraryView.Pinned | LibraryView.Documents))
            return qsTr("Collect your best content")
        switch (filter) {
        case LibraryView.PDFs: return qsTr("Create a reading list")
        case LibraryView.Ebooks: return qsTr("Upload your library")
        case LibraryView.Trashed: return qsTr("Clear out the clutter")
        }
        return ""
    }

    function emptyViewDescription(filter) {
        if (filter === (LibraryView.Pinned | LibraryView.Documents))
            return qsTr("Any document, folder, book or jotleaf page can be made a favorite.\nYour favorites will appear right here.")
        switch (filter) {
        case LibraryView.PDFs: return qsTr("Drag and drop PDF files from your desktop to add some documents.")
        case LibraryView.Ebooks: return qsTr("Drag and drop EPUB files from your desktop to add some ebooks.")
        case LibraryView.Trashed: return qsTr("Items you delete from My files and folders will appear here. You can restore or permanently delete them.")
        }
        return ""
    }

    function sortOrderLabel(value, inTrash) {
        switch (value) {
        case LibraryView.Size: return qsTr("Page count")
        case LibraryView.Alphabetically: return qsTr("Alphabetical (A-Z)")
        case LibraryView.RecentlyOpenedDate: return qsTr("Last opened")
        case LibraryView.FileSize: return qsTr("File size")
        case LibraryView.DateCreated: return qsTr("Date created")
        }
        return inTrash ? qsTr("Date removed") : qsTr("Last modified")
    }
}
