import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A button showing only an icon.
ArkControls.ButtonBase {
    type: ArkTokens.IconButton.tertiary
    iconSource: "qrc:/ark/icons/placeholder"
}
