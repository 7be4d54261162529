pragma Singleton
import QtQuick

QtObject {
    function distance(a, b) {
        return Math.sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y))
    }

    // The right and bottom edges are outside.
    function pointInRect(point, rect) {
        return point.x >= rect.x && point.x < rect.x + rect.width
            && point.y >= rect.y && point.y < rect.y + rect.height
    }

    function toAlignedRect(rect) {
        const left = Math.floor(rect.x)
        const top = Math.floor(rect.y)
        return Qt.rect(left, top, Math.ceil(rect.x + rect.width) - left,
                       Math.ceil(rect.y + rect.height) - top)
    }

    function sceneToViewAligned(tileManager, rect) {
        return toAlignedRect(tileManager.mapSceneToView(rect))
    }
}
