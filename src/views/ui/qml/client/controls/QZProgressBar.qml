import QtQuick
import QtQuick.Templates as T
import ark.tokens as ArkTokens

// A thin determinate or running indeterminate progress bar.
T.ProgressBar {
    id: control

    property color trackColor: ArkTokens.ProgressBar.primary.track.idle.fill
    property color fillColor: ArkTokens.ProgressBar.primary.fill.idle.fill

    implicitWidth: 200
    implicitHeight: ArkTokens.Style.progressBarSmallSize

    background: Rectangle {
        radius: height / 2
        color: control.trackColor
    }

    contentItem: Item {
        clip: true
        Rectangle {
            id: fill
            width: control.indeterminate ? parent.width / 4 : parent.width * control.visualPosition
            height: parent.height
            radius: height / 2
            color: control.fillColor
            NumberAnimation on x {
                running: control.indeterminate && control.visible
                from: -fill.width
                to: control.width
                duration: 1200
                loops: Animation.Infinite
            }
        }
    }
}
