import QtQuick

// A keyboard ring over a list of items: the arrow keys of its orientation move the index
// over the visible items and stop at the ends; Return and Enter activate the current item.
Item {
    id: handler

    property var model: []
    property int index: -1
    property int orientation: Qt.Vertical
    property bool initialFocus: true
    readonly property var current: index >= 0 && index < model.length ? model[index] : null

    signal activated(var current)

    function step(direction) {
        for (let next = index + direction; next >= 0 && next < model.length; next += direction) {
            if (model[next] && model[next].visible !== false) {
                index = next
                return true
            }
        }
        return false
    }

    function keyStep(event, direction) {
        // Keys of the ring's ends go on to the items around it.
        event.accepted = step(direction)
    }

    onActiveFocusChanged: {
        if (activeFocus && initialFocus)
            index = 0
        else if (!activeFocus)
            index = -1
    }

    Keys.onUpPressed: event => orientation === Qt.Vertical ? keyStep(event, -1) : (event.accepted = false)
    Keys.onDownPressed: event => orientation === Qt.Vertical ? keyStep(event, 1) : (event.accepted = false)
    Keys.onLeftPressed: event => orientation === Qt.Horizontal ? keyStep(event, -1) : (event.accepted = false)
    Keys.onRightPressed: event => orientation === Qt.Horizontal ? keyStep(event, 1) : (event.accepted = false)
    Keys.onReturnPressed: activated(current)
    Keys.onEnterPressed: activated(current)
}
