pragma Singleton
import QtQuick

// Places a tooltip next to its target, on the side the tooltip points from.
QtObject {
    readonly property int margin: 8

    function place(tooltip, target) {
        const origin = target.mapToItem(tooltip.parent, 0, 0)
        switch (tooltip.position) {
        case Qt.TopEdge:
            tooltip.x = origin.x + (target.width - tooltip.width) / 2
            tooltip.y = origin.y + target.height + margin
            break
        case Qt.LeftEdge:
            tooltip.x = origin.x + target.width + margin
            tooltip.y = origin.y + (target.height - tooltip.height) / 2
            break
        case Qt.RightEdge:
            tooltip.x = origin.x - tooltip.width - margin
            tooltip.y = origin.y + (target.height - tooltip.height) / 2
            break
        default:
            tooltip.x = origin.x + (target.width - tooltip.width) / 2
            tooltip.y = origin.y - tooltip.height - margin
        }
    }
}
