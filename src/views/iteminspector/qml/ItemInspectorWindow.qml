import QtQuick

// The overlay over a host view of its own instead of a window's content.
Item {
    id: host

    property Item view: null
    property var inspector: typeof itemInspector !== "undefined" ? itemInspector : null

    anchors.fill: view

    ItemInspectorOverlay {
        rootItem: host.view
        inspector: host.inspector
    }
}
