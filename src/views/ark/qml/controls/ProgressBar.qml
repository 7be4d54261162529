import QtQuick
import ark.tokens as ArkTokens

// A track with a fill; values below 0 or above 1 show as 0 or 1.
Rectangle {
    id: bar

    property real value: 0
    property bool large: true
    readonly property real shownValue: Math.min(1, Math.max(0, value))

    implicitWidth: 240
    implicitHeight: large ? ArkTokens.Style.progressBarLargeSize : ArkTokens.Style.progressBarSmallSize
    radius: height / 2
    color: ArkTokens.ProgressBar.primary.track.idle.fill

    Rectangle {
        width: parent.width * bar.shownValue
        height: parent.height
        radius: height / 2
        color: ArkTokens.ProgressBar.primary.fill.idle.fill
    }
}
