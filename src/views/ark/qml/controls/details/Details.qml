pragma Singleton
import QtQuick

// Shared values of the internal helpers.
QtObject {
    readonly property int animationDuration: 150
    readonly property real disabledOpacity: 0.4
}
