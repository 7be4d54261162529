import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A section heading of the sidebar.
ArkControls.Label {
    type: ArkTokens.Style.label.sm_strong
    color: ArkTokens.Style.idle.text.secondary
    leftPadding: ArkTokens.Style.padding.medium
}
