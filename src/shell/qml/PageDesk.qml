import QtQuick

// The desk around the page of a scene view, over the tiles: the renderer paints its tiles
// white beyond the paper too, so without this the page would have no edge on screen. The page
// is the scene view's exterior boundary, the page that the exports print: it widens for ink
// drawn beyond the paper's margin, and the desk shows what they leave out.
Item {
    id: desk

    required property var sceneView
    property color color: "#d8d8d8"
    property color edgeColor: "#9a9a9a"

    readonly property var tileManager: sceneView.tileManager
    readonly property rect page: sceneView.sceneExteriorBoundary
    // The page on screen, in whole pixels. Reading the scale ties it to every scroll and zoom
    // as well, since the scale's change signal is the transform's.
    readonly property rect shown: tileManager && tileManager.scale > 0 && page.width > 0
                                  ? pixelRect(tileManager.sceneToView(page)) : Qt.rect(0, 0, 0, 0)
    readonly property bool known: shown.width > 0 && shown.height > 0

    function pixelRect(r) {
        const left = Math.round(r.x)
        const top = Math.round(r.y)
        return Qt.rect(left, top, Math.round(r.x + r.width) - left, Math.round(r.y + r.height) - top)
    }

    visible: known
    clip: true

    Rectangle {
        x: 0
        y: 0
        width: desk.width
        height: Math.max(0, desk.shown.y)
        color: desk.color
    }
    Rectangle {
        x: 0
        y: desk.shown.y + desk.shown.height
        width: desk.width
        height: Math.max(0, desk.height - y)
        color: desk.color
    }
    Rectangle {
        x: 0
        y: desk.shown.y
        width: Math.max(0, desk.shown.x)
        height: desk.shown.height
        color: desk.color
    }
    Rectangle {
        x: desk.shown.x + desk.shown.width
        y: desk.shown.y
        width: Math.max(0, desk.width - x)
        height: desk.shown.height
        color: desk.color
    }
    // The edge, just outside the paper.
    Rectangle {
        x: desk.shown.x - 1
        y: desk.shown.y - 1
        width: desk.shown.width + 2
        height: desk.shown.height + 2
        color: "transparent"
        border.width: 1
        border.color: desk.edgeColor
    }
}
