import QtQuick

// A soft shadow behind a rectangle of this item's size: layered rectangles of falling
// opacity, cheap enough for every thumbnail of a grid.
Item {
    id: shadow

    property color color: "#000000"
    property real spread: 6
    property real shadowRadius: 4
    property real horizontalOffset: 0
    property real verticalOffset: 2
    property real strength: 0.25
    readonly property int layers: Math.max(1, Math.round(spread / 2))

    Repeater {
        model: shadow.layers
        Rectangle {
            readonly property real grow: (index + 1) * shadow.spread / shadow.layers
            x: shadow.horizontalOffset - grow
            y: shadow.verticalOffset - grow
            width: shadow.width + 2 * grow
            height: shadow.height + 2 * grow
            radius: shadow.shadowRadius + grow
            color: shadow.color
            opacity: shadow.strength / (shadow.layers * (index + 1) * 0.6)
        }
    }
}
