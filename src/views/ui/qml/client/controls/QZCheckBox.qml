import QtQuick
import QtQuick.Templates as T
import ark.controls as ArkControls
import ark.tokens as ArkTokens
import common

// A check box with its text on the right.
T.CheckBox {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight) + topPadding + bottomPadding
    padding: ArkTokens.Style.padding.xsmall
    spacing: ArkTokens.Style.spacing.small
    hoverEnabled: true
    font.pixelSize: Values.menuFontSize

    indicator: ArkControls.Icon {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        size: ArkTokens.Style.iconSize
        source: control.checkState === Qt.Checked ? "qrc:/ark/icons/checkbox_checked"
              : control.checkState === Qt.PartiallyChecked ? "qrc:/ark/icons/checkbox_indeterminate"
              : "qrc:/ark/icons/checkbox_unchecked"
        color: control.enabled ? ArkTokens.Style.interaction.icon.idle
                               : ArkTokens.Style.interaction.icon.disabled
    }

    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        verticalAlignment: Text.AlignVCenter
        renderType: Values.fontRenderType
        color: control.enabled ? ArkTokens.Style.interaction.text.idle
                               : ArkTokens.Style.interaction.text.disabled
    }
}
