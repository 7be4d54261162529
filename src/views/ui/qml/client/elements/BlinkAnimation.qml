import QtQuick

// Steps through a sequence of blink values with `blinkDelay` between steps.
QtObject {
    id: blink

    property var sequence: [1, 0]
    property int blinkDelay: 250
    property real value: 1
    property var action: null
    property int step: 0
    readonly property bool running: timer.running

    function run(options) {
        sequence = options && options.sequence ? options.sequence : [1, 0]
        action = options && options.action ? options.action : null
        step = 0
        value = sequence[0]
        timer.start()
    }

    readonly property Timer timer: Timer {
        interval: blink.blinkDelay
        repeat: true
        onTriggered: {
            blink.step += 1
            if (blink.step >= blink.sequence.length) {
                stop()
                if (blink.action)
                    blink.action()
                return
            }
            blink.value = blink.sequence[blink.step]
        }
    }
}
