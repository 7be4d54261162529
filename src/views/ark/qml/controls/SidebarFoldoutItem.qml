import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// An entry inside a sidebar foldout.
ArkControls.ButtonBase {
    type: ArkTokens.Sidebar.tertiary
    horizontalAlignment: Qt.AlignLeft
    checkable: true
}
