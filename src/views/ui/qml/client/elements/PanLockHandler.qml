import QtQuick

// Locks a pan gesture to the direction it starts in: after `distanceThreshold` of movement,
// vertical when it went more than twice as far down as across, horizontal the other way
// round, else both. The lock lifts `lockTimeout` after the last update once the gesture
// has ended.
QtObject {
    id: handler

    property real distanceThreshold: 100
    property int lockTimeout: 200
    property bool gestureActive: false
    property int orientation: Qt.Horizontal | Qt.Vertical
    property bool locked: false
    property real accumulatedX: 0
    property real accumulatedY: 0

    function update(dx, dy) {
        if (!locked) {
            accumulatedX += Math.abs(dx)
            accumulatedY += Math.abs(dy)
            if (accumulatedX + accumulatedY > distanceThreshold) {
                locked = true
                if (accumulatedY > 2.0 * accumulatedX)
                    orientation = Qt.Vertical
                else if (accumulatedX > 2.0 * accumulatedY)
                    orientation = Qt.Horizontal
                else
                    orientation = Qt.Horizontal | Qt.Vertical
            }
        }
        unlockTimer.restart()
    }

    function unlock() {
        locked = false
        accumulatedX = 0
        accumulatedY = 0
        orientation = Qt.Horizontal | Qt.Vertical
    }

    readonly property Timer unlockTimer: Timer {
        interval: handler.lockTimeout
        onTriggered: handler.gestureActive ? restart() : handler.unlock()
    }
}
