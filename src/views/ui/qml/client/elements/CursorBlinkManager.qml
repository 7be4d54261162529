import QtQuick

// Blinks the text cursor of a scene controller: every `cursorBlinkTimeout` while the cursor
// is enabled. Typing (a move of the cursor) shows it again and starts the period afresh, so
// that the cursor never vanishes just as it moves.
QtObject {
    id: manager

    property var controller: null
    property bool cursorEnabled: false
    property int cursorBlinkTimeout: 500

    function show() {
        if (controller)
            controller.setCursorVisible(true, true)
        blinkTimer.restart()
    }

    function restart() {
        if (controller)
            controller.setCursorVisible(false, true)
        blinkTimer.restart()
    }

    onCursorEnabledChanged: {
        if (cursorEnabled) {
            show()
        } else {
            blinkTimer.stop()
            if (controller)
                controller.setCursorVisible(false, true)
        }
    }

    readonly property Timer blinkTimer: Timer {
        interval: manager.cursorBlinkTimeout
        repeat: true
        onTriggered: {
            if (manager.cursorEnabled && manager.controller)
                manager.controller.setCursorVisible(
                    !manager.controller.textCursor.isTextCursorVisible, true)
        }
    }

    readonly property Connections controllerConnections: Connections {
        target: manager.controller ? manager.controller.textCursor : null
        ignoreUnknownSignals: true
        function onTextCursorIndexChanged() {
            if (manager.cursorEnabled)
                manager.show()
        }
    }
}
