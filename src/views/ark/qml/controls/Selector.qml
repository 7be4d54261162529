import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A button that shows the chosen value and a chevron, opening a choice.
ArkControls.ButtonBase {
    type: ArkTokens.Button.secondary
    iconSource: "qrc:/ark/icons/chevron_down"
    horizontalAlignment: Qt.AlignLeft
}
