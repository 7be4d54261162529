import QtQuick

// Page Down, Page Up, Home and End on a flickable: each asks its handler first and moves the
// content itself only when nobody accepted the event.
Item {
    id: handler

    property Flickable target: null
    property real pageOffset: target ? target.height : 0

    signal moveToNextPage(var event)
    signal moveToPreviousPage(var event)
    signal moveToBeginningOfDocument(var event)
    signal moveToEndOfDocument(var event)

    function moveTo(y) {
        target.flick(0, 0.1)
        target.contentY = y
        target.returnToBounds()
    }

    function handle(key) {
        const event = { accepted: false }
        switch (key) {
        case Qt.Key_PageDown:
            moveToNextPage(event)
            if (!event.accepted) moveTo(target.contentY + pageOffset)
            break
        case Qt.Key_PageUp:
            moveToPreviousPage(event)
            if (!event.accepted) moveTo(target.contentY - pageOffset)
            break
        case Qt.Key_Home:
            moveToBeginningOfDocument(event)
            if (!event.accepted) moveTo(target.originY)
            break
        case Qt.Key_End:
            moveToEndOfDocument(event)
            if (!event.accepted) moveTo(target.contentHeight - target.height)
            break
        default:
            return false
        }
        return true
    }

    Shortcut {
        enabled: handler.target !== null && handler.target.activeFocus
        sequences: [StandardKey.MoveToNextPage]
        onActivated: handler.handle(Qt.Key_PageDown)
    }
    Shortcut {
        enabled: handler.target !== null && handler.target.activeFocus
        sequences: [StandardKey.MoveToPreviousPage]
        onActivated: handler.handle(Qt.Key_PageUp)
    }
    Shortcut {
        enabled: handler.target !== null && handler.target.activeFocus
        sequence: "Home"
        onActivated: handler.handle(Qt.Key_Home)
    }
    Shortcut {
        enabled: handler.target !== null && handler.target.activeFocus
        sequence: "End"
        onActivated: handler.handle(Qt.Key_End)
    }
}
