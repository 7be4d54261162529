import QtQuick

// A one-shot timer that calls `callback` and then destroys itself.
Timer {
    id: timer

    property var callback: null

    repeat: false
    onTriggered: {
        if (timer.callback)
            timer.callback()
        timer.destroy()
    }
}
