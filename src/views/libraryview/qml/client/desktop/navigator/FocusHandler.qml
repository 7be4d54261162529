import QtQuick

// A keyboard ring over a list of items: the arrow keys of its orientation move the index
// over the visible items and stop at the ends; Return and Enter activate the current item.
FocusScope {
    id: handler

    property var model: []
    property int index: -1
    property int orientation: Qt.Vertical
    property bool initialFocus: true
    readonly property var current: index >= 0 && index < model.length ? model[index] : null
    // The item a screen reader hears of: the current one, or the first while the ring takes
    // the focus, which is told before the ring picks it.
    readonly property var told: current ? current
                                        : (initialFocus && model.length > 0 ? model[0] : null)

    // What a screen reader is told of the current item.
    property int accessibleRole: Accessible.ListItem
    property var accessibleName: item => item && item.text !== undefined ? String(item.text) : ""
    property var accessibleDescription: item => ""
    property bool accessibleSelectable: false
    property var accessibleSelected: item => false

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

    property bool entering: false
    onActiveFocusChanged: {
        entering = true
        if (activeFocus && initialFocus)
            index = 0
        else if (!activeFocus)
            index = -1
        entering = false
    }
    // A screen reader hears of the item that takes the focus, and the ring keeps the keys
    // while the arrows walk its items: two stand-ins of the current item take turns at the
    // focus inside the ring, so that every step is told as a move of the focus. The move
    // waits for the stand-ins to follow the new index, or it would tell the item left.
    function moveToOtherStandIn() {
        if (!activeFocus || !current)
            return
        const next = firstStandIn.activeFocus ? secondStandIn : firstStandIn
        next.placeOverCurrent()
        next.forceActiveFocus()
    }
    onIndexChanged: {
        if (activeFocus && !entering)
            Qt.callLater(moveToOtherStandIn)
    }

    component StandIn: Item {
        function placeOverCurrent() {
            const item = handler.told
            if (!item)
                return
            const at = handler.mapFromItem(item, 0, 0)
            x = at.x
            y = at.y
            width = item.width
            height = item.height
        }
        // Out of the tree but while it holds the focus: the item it tells of is there
        // itself, and a screen reader reading the window would hear it twice.
        Accessible.ignored: !activeFocus
        Accessible.role: handler.accessibleRole
        Accessible.name: handler.accessibleName(handler.told)
        Accessible.description: handler.accessibleDescription(handler.told)
        Accessible.focusable: true
        Accessible.selectable: handler.accessibleSelectable
        Accessible.selected: handler.accessibleSelected(handler.told)
        Accessible.onPressAction: handler.activated(handler.current)
        onActiveFocusChanged: if (activeFocus) placeOverCurrent()
    }
    StandIn {
        id: firstStandIn
        objectName: handler.objectName + ":firstStandIn"
        focus: true
    }
    StandIn {
        id: secondStandIn
        objectName: handler.objectName + ":secondStandIn"
    }

    Keys.onUpPressed: event => orientation === Qt.Vertical ? keyStep(event, -1) : (event.accepted = false)
    Keys.onDownPressed: event => orientation === Qt.Vertical ? keyStep(event, 1) : (event.accepted = false)
    Keys.onLeftPressed: event => orientation === Qt.Horizontal ? keyStep(event, -1) : (event.accepted = false)
    Keys.onRightPressed: event => orientation === Qt.Horizontal ? keyStep(event, 1) : (event.accepted = false)
    Keys.onReturnPressed: activated(current)
    Keys.onEnterPressed: activated(current)
}
