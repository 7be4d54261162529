import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// The heading of a section of a foldout.
ArkControls.Label {
    type: ArkTokens.Style.label.sm_strong
    color: ArkTokens.Style.idle.text.secondary
}
