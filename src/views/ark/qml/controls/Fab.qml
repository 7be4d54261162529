import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// The floating action button.
ArkControls.ButtonBase {
    type: ArkTokens.Fab.primary
    iconSource: "qrc:/ark/icons/plus"
}
