pragma Singleton
import QtQuick

// Layout sizes, timings, colours and the names and icons of the library's filters shared by
// the views. Sizes inherited from the tablet's layout are a tablet size times `scale`.
QtObject {
    id: values

    readonly property real scale: 0.5
    readonly property real accessibilityScale: 1

    readonly property real baseMargin: 16 * scale
    readonly property real contentMargin: 2 * baseMargin
    readonly property real buttonHeight: 96 * scale
    readonly property real minTouchSize: 88 * scale
    readonly property real navigatorSidebarWidth: 350 * scale
    readonly property real navigatorFolderItemWidth: 327 * scale
    readonly property real navigatorContentGridItemWidth: 360 * scale
    readonly property real navigatorContentListItemHeight: 160 * scale
    readonly property real tagPillHeight: 54 * scale
    readonly property real menuBarHeight: 40 * scale

    readonly property real fontSizeParagraph: 30 * accessibilityScale * scale
    readonly property real fontSizeHeadingLarge: 40 * accessibilityScale * scale
    readonly property real fontSizeCaption: 20 * accessibilityScale * scale
    readonly property real menuFontSize: 26 * accessibilityScale * scale
    readonly property real navigatorItemFontSize: 30 * accessibilityScale * scale
    readonly property real navigatorTitleFontSize: 40 * accessibilityScale * scale
    readonly property real confirmDialogFontSize: 29 * accessibilityScale * scale
    readonly property real lineHeight: 1.2

    readonly property int minGridColumns: 2
    readonly property int maxGridColumns: 16
    readonly property int minFolderWidth: Math.ceil(0.75 * navigatorFolderItemWidth)
    readonly property int maxFolderWidth: 2 * minFolderWidth

    readonly property real maximumFlickVelocity: 10000 * scale
    readonly property real flickDeceleration: 6000 * scale
    readonly property Transition flickableRebound: Transition {
        NumberAnimation { properties: "x,y"; duration: 600; easing.type: Easing.OutCubic; easing.amplitude: 1.5 }
    }
    readonly property real navigatorContentAutoScrollHeight: 50 * scale
    readonly property real navigatorContentAutoScrollVelocity: 2500 * scale

    readonly property int popupTimeout: 4000
    readonly property int shortAnimation: 100
    readonly property int longAnimation: 350
    readonly property int tooltipDelay: 1000
    readonly property int autoOpenDelay: 1500

    readonly property bool isMobile: false
    readonly property bool isDevice: false
    readonly property bool testMode: Qt.application.name !== "desktop"
    readonly property bool usePlatformMenus: Qt.platform.os === "osx" && !testMode
    // Set from the platform helpers' Windows build number where there is one.
    property int osVersionMicro: 0
    readonly property bool useRoundedMenus: osVersionMicro > 22000
    readonly property int fontRenderType: Qt.platform.os === "windows" ? Text.QtRendering : Text.NativeRendering
    readonly property bool quitOnLastWindowClose: Qt.platform.os === "osx"
    readonly property real aspect_Device: 1872 / 1404

    readonly property var supportedMimeTypes: ["application/corvantine", "text/uri-list"]

    readonly property color colorWhite: "white"
    readonly property color colorBlack: "#0d0d0d"
    readonly property color colorAccent: "#E24A37"
    readonly property color textColor: "white"

    // The library view's filters, until the library publishes its own enumeration.
    readonly property var filter: ({ All: 0, Documents: 1, Notebooks: 2, Imported: 3, Folders: 4,
                                     Pdfs: 5, Ebooks: 6, Tags: 7, Pinned: 8, Trashed: 9, None: 10 })

    function filterTitle(filter) {
        switch (filter) {
        case values.filter.All:
        case values.filter.Documents: return qsTr("My files")
        case values.filter.Notebooks: return qsTr("Notebooks")
        case values.filter.Imported: return qsTr("Imported")
        case values.filter.Folders: return qsTr("Folders")
        case values.filter.Pdfs: return qsTr("PDFs")
        case values.filter.Ebooks: return qsTr("Ebooks")
        case values.filter.Tags: return qsTr("Tags")
        case values.filter.Pinned: return qsTr("Favorites")
        case values.filter.Trashed: return qsTr("Trash")
        }
        console.warn("SharedValues: Unsupported filter for filterTitle(" + filter + ")")
        return ""
    }

    function filterIcon(filter) {
        switch (filter) {
        case values.filter.All:
        case values.filter.Documents: return "qrc:/ark/icons/my_files"
        case values.filter.Notebooks: return "qrc:/ark/icons/notebook"
        case values.filter.Pdfs: return "qrc:/ark/icons/document"
        case values.filter.Ebooks: return "qrc:/ark/icons/ebook"
        case values.filter.Tags: return "qrc:/ark/icons/tag"
        case values.filter.Pinned: return "qrc:/ark/icons/star"
        case values.filter.Trashed: return "qrc:/ark/icons/trashcan"
        }
        console.warn("SharedValues: Unsupported filter for filterIcon(" + filter + ")")
        return ""
    }

    function getLocationName(filter, isTrashFolder) {
        if (isTrashFolder)
            return filterTitle(values.filter.Trashed)
        if (filter !== values.filter.Documents)
            return filterTitle(filter)
        return qsTr("My files")
    }

    function emptyViewTitle(filter) {
        switch (filter) {
        case values.filter.Pinned: return qsTr("No favorites yet")
        case values.filter.Pdfs: return qsTr("No PDFs yet")
        case values.filter.Ebooks: return qsTr("No ebooks yet")
        case values.filter.Trashed: return qsTr("Trash is empty")
        }
        return ""
    }

    function emptyViewDescription(filter) {
        switch (filter) {
        case values.filter.Pinned: return qsTr("Mark documents with a star to find them here.")
        case values.filter.Pdfs: return qsTr("Imported PDF files show up here.")
        case values.filter.Ebooks: return qsTr("Imported ebooks show up here.")
        case values.filter.Trashed: return qsTr("Deleted files stay here until you empty the trash.")
        }
        return ""
    }
}
