import QtQuick
import QtQuick.Controls

// The status icon while it is active, otherwise the error icon while that is active.
Item {
    id: item

    property var entry: null
    property bool loggedIn: true
    property bool selected: false
    property alias iconOverride: statusIcon.iconOverride
    readonly property alias statusIcon: statusIcon

    objectName: "entryStatusItem"
    // From the icons' own states: an item's visible also reads its parent's.
    visible: statusIcon.shown || errorIcon.active
    implicitWidth: statusIcon.shown ? statusIcon.implicitWidth : errorIcon.width
    implicitHeight: statusIcon.shown ? statusIcon.implicitHeight : errorIcon.height

    EntryStatusIcon {
        id: statusIcon
        entry: item.entry
        loggedIn: item.loggedIn
        ToolTip.visible: exporting && hover.hovered
        ToolTip.text: qsTr("Export is being canceled")
        HoverHandler { id: hover }
    }
    EntryErrorIcon {
        id: errorIcon
        visible: active && !statusIcon.shown
        entry: item.entry
        loggedIn: item.loggedIn
        selected: item.selected
    }
}
