import QtQuick
import QtQuick.Templates as T
import ark.tokens as ArkTokens
import common

// A tooltip that waits `delay` before it shows.
T.ToolTip {
    id: control

    delay: Values.tooltipDelay
    padding: ArkTokens.Style.padding.small
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)

    contentItem: Text {
        text: control.text
        font.pixelSize: Values.fontSizeCaption
        wrapMode: Text.Wrap
        color: ArkTokens.Style.idle.text.primary_inv
        renderType: Values.fontRenderType
    }

    background: Rectangle {
        radius: ArkTokens.Style.radius.small
        color: ArkTokens.Style.idle.bg.primary_inv
    }
}
