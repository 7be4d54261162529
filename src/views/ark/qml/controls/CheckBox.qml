import QtQuick
import QtQuick.Templates as T
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A check box with its label on the right.
T.CheckBox {
    id: control

    hoverEnabled: true
    implicitWidth: implicitIndicatorWidth + implicitContentWidth + spacing
    implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight)
    spacing: ArkTokens.Style.spacing.small

    indicator: ArkControls.Icon {
        anchors.verticalCenter: parent.verticalCenter
        source: control.checkState === Qt.Checked ? "qrc:/ark/icons/checkbox_checked"
              : control.checkState === Qt.PartiallyChecked ? "qrc:/ark/icons/checkbox_indeterminate"
              : "qrc:/ark/icons/checkbox_unchecked"
        color: ArkTokens.Style.idle.text.primary
        size: 24
        opacity: control.enabled ? 1 : 0.4
    }
    contentItem: ArkControls.Body {
        leftPadding: control.indicator.width + control.spacing
        verticalAlignment: Text.AlignVCenter
        text: control.text
    }
}
