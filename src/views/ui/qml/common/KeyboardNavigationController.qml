import QtQuick

// Keeps the views' keyboard navigation handlers in registration order and moves the focus
// between them.
QtObject {
    id: controller

    property var handlers: []

    function registerHandler(handler) {
        if (handlers.indexOf(handler) < 0)
            handlers = handlers.concat([handler])
    }

    function unregisterHandler(handler) {
        handlers = handlers.filter(h => h !== handler)
    }

    function focusOtherHandler(current) {
        for (const handler of handlers) {
            if (handler !== current && handler.visible && handler.canAcceptTabActivation) {
                if (current)
                    current.focus = false
                handler.forceActiveFocus()
                handler.navigate(Qt.Key_unknown)
                return true
            }
        }
        return false
    }

    function focusVisibleView(direction) {
        for (const handler of handlers) {
            if (handler.visible && handler.canTakeFirstNavigationFocus) {
                handler.forceActiveFocus()
                handler.navigate(direction)
                return true
            }
        }
        return false
    }
}
