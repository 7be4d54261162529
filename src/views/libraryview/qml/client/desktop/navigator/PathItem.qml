import QtQuick
import QtQuick.Controls
import client.navigator
import com.corvantine 1.0

// One element of the breadcrumbs: its text, then a chevron except after the last one.
// Dragged entries and files can be dropped on it; hovering with them opens the element.
Row {
    id: pathItem

    property string text: ""
    property bool first: false
    property bool last: false
    property var targetId: ""
    // The entry navigator: a drop is refused while it shows a filtered view.
    property var entryModel: null
    property var helpers: null
    property var selection: null
    property bool blinking: false
    // The keyboard ring of the breadcrumbs is on this element.
    property bool keyboardCurrent: false

    signal activated(var id)

    objectName: "pathItem:" + text
    spacing: NavigatorValues.baseMargin

    // The first element stands for the root, whatever its path id.
    readonly property var dropTargetId: first ? "" : targetId

    Label {
        id: label
        anchors.verticalCenter: parent.verticalCenter
        text: pathItem.text
        elide: Text.ElideMiddle
        color: pathItem.blinking || crumbDrop.containsDrag ? "#8a8a8a" : "black"
        font.pixelSize: pathItem.first ? NavigatorValues.fontSizeTitle : NavigatorValues.fontSizeLarge
        font.bold: pathItem.first
        MouseArea {
            anchors.fill: parent
            enabled: !pathItem.last
            onClicked: pathItem.activated(pathItem.targetId)
        }
        ToolTip.visible: truncated && hover.hovered
        ToolTip.text: pathItem.text
        HoverHandler { id: hover }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -4
            visible: pathItem.keyboardCurrent
            color: "transparent"
            border.width: 2
            border.color: "#2b2b2b"
            radius: 4
        }

        DropArea {
            id: crumbDrop
            objectName: "pathItemDrop"
            anchors.fill: parent
            onEntered: drag => {
                drag.accepted = drag.hasUrls || drag.keys.indexOf("text/x-corvantine-entries") >= 0
                if (drag.accepted)
                    autoOpen.restart()
            }
            onExited: autoOpen.stop()
            onDropped: drop => {
                autoOpen.stop()
                if (!pathItem.entryModel || pathItem.entryModel.filter !== LibraryView.Documents) {
                    drop.accepted = false
                    if (pathItem.helpers)
                        pathItem.helpers.notify(qsTr("Unable to move document from a filtered view"))
                    return
                }
                const dragged = drop.source && drop.source.selection ? drop.source.selection.ids : null
                const accepted = pathItem.helpers !== null
                                 && pathItem.helpers.dropOnFolder(pathItem.dropTargetId, drop, dragged)
                drop.accepted = accepted
                if (accepted)
                    blink.restart()
            }
        }
        Timer {
            id: autoOpen
            interval: NavigatorValues.autoOpenDelay
            onTriggered: {
                blink.restart()
                pathItem.activated(pathItem.targetId)
            }
        }
    }
    Label {
        anchors.verticalCenter: parent.verticalCenter
        visible: !pathItem.last
        text: "\u203a"
        font.pixelSize: NavigatorValues.fontSizeTitle
    }

    SequentialAnimation {
        id: blink
        PropertyAction { target: pathItem; property: "blinking"; value: true }
        PauseAnimation { duration: 200 }
        PropertyAction { target: pathItem; property: "blinking"; value: false }
    }
}
