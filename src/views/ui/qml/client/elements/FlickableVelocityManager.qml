import QtQuick
import common

// Repeated flicks go faster: one that starts within `resetTimeout` of the previous raises
// the flickable's maximum velocity by half; a pause brings it back.
QtObject {
    id: manager

    property Flickable flickable: null
    property real maximumFlickVelocity: Values.maximumFlickVelocity
    property int resetTimeout: 1000
    property real currentMaximum: maximumFlickVelocity

    onCurrentMaximumChanged: if (flickable) flickable.maximumFlickVelocity = currentMaximum
    onFlickableChanged: if (flickable) flickable.maximumFlickVelocity = currentMaximum

    function flickStarted() {
        if (resetTimer.running && currentMaximum < 1000000)
            currentMaximum = currentMaximum * 1.5
        resetTimer.restart()
    }

    readonly property Timer resetTimer: Timer {
        interval: manager.resetTimeout
        onTriggered: manager.currentMaximum = manager.maximumFlickVelocity
    }
    readonly property Connections flickableConnections: Connections {
        target: manager.flickable
        function onFlickStarted() { manager.flickStarted() }
    }
}
