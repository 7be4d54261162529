import QtQuick
import QtQuick.Controls

// A round badge on a sync error (a cloud with an x; a click retries) or a document error
// (a warning circle). Nothing while logged out.
Rectangle {
    id: badge

    property var entry: null
    property bool loggedIn: true
    property bool selected: false
    property real size: NavigatorValues.fontSizeLarge
    readonly property int status: entry ? entry.status : 0
    readonly property bool syncError: (status & 64) !== 0
    readonly property bool documentError: (status & 32) !== 0
    readonly property bool active: loggedIn && (syncError || documentError)

    objectName: "entryErrorIcon"
    visible: active
    width: 1.5 * size
    height: width
    radius: width / 2
    color: selected ? "black" : "white"

    Label {
        anchors.centerIn: parent
        text: badge.syncError ? "\u2601\u2715" : "\u26a0"
        color: badge.selected ? "white" : "black"
        font.pixelSize: badge.size * 0.8
    }
    MouseArea {
        anchors.fill: parent
        enabled: badge.syncError
        // Retry.
        onClicked: badge.entry.handleSyncError(1)
    }
    // Why the document did not sync, as the sync left it (such as a file the cloud refuses).
    HoverHandler {
        id: hover
    }
    ToolTip.visible: badge.syncError && hover.hovered && ToolTip.text !== ""
    ToolTip.text: badge.syncError && badge.entry ? badge.entry.statusAdditionalText : ""
}
