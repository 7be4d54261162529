import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// Text with an optional icon on its left.
ArkControls.ButtonBase {
    type: ArkTokens.Button.primary
    text: ""
}
