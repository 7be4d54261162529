import QtQuick
import ark.tokens as ArkTokens

// Three dots of which one after the other is dark, a step every 100 ms while animations
// are enabled.
Row {
    id: indicator

    property bool animationsEnabled: true
    property bool running: visible
    property int stepInterval: 100
    property int step: 0
    property real dotSize: ArkTokens.Style.sizing.xsmall
    readonly property int dotCount: 3

    spacing: dotSize

    Timer {
        interval: indicator.stepInterval
        repeat: true
        running: indicator.running && indicator.animationsEnabled
        onTriggered: indicator.step = (indicator.step + 1) % indicator.dotCount
    }

    Repeater {
        model: indicator.dotCount
        Rectangle {
            width: indicator.dotSize
            height: indicator.dotSize
            radius: width / 2
            color: index === indicator.step || !indicator.animationsEnabled
                ? ArkTokens.Style.idle.text.primary : ArkTokens.Style.idle.border.secondary
        }
    }
}
