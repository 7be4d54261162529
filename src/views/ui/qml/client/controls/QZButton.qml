import QtQuick
import QtQuick.Templates as T
import ark.tokens as ArkTokens
import common

// The desktop's classic text button.
T.Button {
    id: control

    property bool flatButton: false

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    padding: ArkTokens.Style.padding.small
    leftPadding: ArkTokens.Style.padding.medium
    rightPadding: ArkTokens.Style.padding.medium
    hoverEnabled: true
    font.pixelSize: Values.menuFontSize

    contentItem: Text {
        text: control.text
        font: control.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        renderType: Values.fontRenderType
        color: control.enabled ? ArkTokens.Style.interaction.text.idle
                               : ArkTokens.Style.interaction.text.disabled
    }

    background: ButtonBackground {
        control: control
        flat: control.flatButton
    }
}
