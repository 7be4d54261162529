import QtQuick

// Keyboard navigation over a model of items: arrow keys move `index`, Enter activates,
// Space toggles the selection and Tab hands the focus on.
FocusScope {
    id: handler

    property var model: []
    property int index: -1
    property bool firstNavigation: true
    property bool canAcceptTabActivation: true
    property bool canTakeFirstNavigationFocus: true
    property bool wrapAroundNavigation: false
    property bool horizontalListViewNavigation: false
    property Item nextHandler: null
    property Item previousHandler: null
    readonly property var current: activeFocus && !firstNavigation && index >= 0 && index < count
        ? (model.get ? model.get(index) : model[index]) : null
    readonly property int count: model ? (model.count !== undefined ? model.count : model.length) : 0

    signal activated(var item)
    signal selected(var item)
    signal toggleSelected(var item)
    signal tabCycle(bool backwards)
    signal willNavigate(int key)

    function resetFocusIndex() {
        index = -1
        firstNavigation = true
    }

    function navigate(key) {
        willNavigate(key)
        if (count === 0)
            return
        if (firstNavigation || index < 0) {
            firstNavigation = false
            index = 0
            return
        }
        const forward = horizontalListViewNavigation ? Qt.Key_Right : Qt.Key_Down
        const backward = horizontalListViewNavigation ? Qt.Key_Left : Qt.Key_Up
        let next = index
        if (key === forward)
            next = index + 1
        else if (key === backward)
            next = index - 1
        if (wrapAroundNavigation)
            next = (next + count) % count
        index = Math.max(0, Math.min(count - 1, next))
    }

    Keys.onPressed: event => {
        switch (event.key) {
        case Qt.Key_Up: case Qt.Key_Down: case Qt.Key_Left: case Qt.Key_Right:
            navigate(event.key)
            event.accepted = true
            break
        case Qt.Key_Return: case Qt.Key_Enter:
            if (current) activated(current)
            event.accepted = true
            break
        case Qt.Key_Space:
            if (current) toggleSelected(current)
            event.accepted = true
            break
        case Qt.Key_Tab: case Qt.Key_Backtab:
            tabCycle(event.key === Qt.Key_Backtab)
            event.accepted = true
            break
        }
    }
}
