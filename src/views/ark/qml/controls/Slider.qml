import QtQuick
import QtQuick.Templates as T
import ark.tokens as ArkTokens

// A slider with a round handle.
T.Slider {
    id: control

    implicitWidth: 240
    implicitHeight: ArkTokens.Style.handleSize

    background: Rectangle {
        x: control.leftPadding
        y: control.topPadding + control.availableHeight / 2 - height / 2
        width: control.availableWidth
        height: 4
        radius: 2
        color: ArkTokens.Style.idle.border.primary
        Rectangle {
            width: control.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: ArkTokens.Style.idle.text.primary
        }
    }
    handle: Rectangle {
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + control.availableHeight / 2 - height / 2
        width: ArkTokens.Style.handleSize
        height: width
        radius: width / 2
        color: ArkTokens.Style.idle.bg.primary
        border.color: ArkTokens.Style.idle.text.primary
        border.width: ArkTokens.Style.borderWidth.thick
    }
}
