import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// One entry of the sidebar: an icon and a label.
ArkControls.ButtonBase {
    type: ArkTokens.Sidebar.tertiary
    horizontalAlignment: Qt.AlignLeft
    iconSource: "qrc:/ark/icons/placeholder"
    checkable: true
}
