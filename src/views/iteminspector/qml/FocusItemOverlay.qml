import QtQuick
import QtQuick.Window
import "ItemInspector.js" as Logic

// A red box over the window's active-focus item while it is switched on; each change of
// focus is logged and shown.
Item {
    id: focusOverlay

    property bool dontInspect: true
    property bool active: false
    property var inspector: null
    readonly property Item focusItem: Window.window ? Window.window.activeFocusItem : null

    signal notice(string text)

    anchors.fill: parent
    z: 1000001

    LoggingCategory {
        id: focusLog
        name: "qz.iteminspector"
    }

    function describeFocus() {
        const name = Logic.shortName(focusItem, inspector)
        console.info(focusLog, "Active focus: " + name)
        notice("Active focus: " + name)
    }

    function toggle() {
        active = !active
        notice("Highlight active focus: " + (active ? "on" : "off"))
        if (active)
            placeTimer.restart()
    }

    onFocusItemChanged: if (active) placeTimer.restart()

    // Placed a moment after the change, once the scrolling the focus caused is done.
    Timer {
        id: placeTimer
        interval: 1
        onTriggered: {
            box.place()
            focusOverlay.describeFocus()
        }
    }

    Rectangle {
        id: box
        property bool dontInspect: true
        function place() {
            const item = focusOverlay.focusItem
            if (!item) {
                width = 0
                height = 0
                return
            }
            const area = item.mapToItem(focusOverlay, 0, 0, item.width, item.height)
            x = area.x
            y = area.y
            width = area.width
            height = area.height
        }
        visible: focusOverlay.active && focusOverlay.focusItem !== null
        color: "#40ff0000"
        border.color: "#ff0000"
        border.width: 2
    }
}
