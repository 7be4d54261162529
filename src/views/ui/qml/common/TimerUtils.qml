pragma Singleton
import QtQuick

QtObject {
    id: utils

    function delay(callback, milliseconds) {
        const component = Qt.createComponent("DelayTimer.qml")
        const timer = component.createObject(utils, {
            interval: milliseconds === undefined ? 100 : milliseconds,
            callback: callback
        })
        timer.start()
        return timer
    }
}
