import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A pill-shaped button.
ArkControls.ButtonBase {
    type: ArkTokens.Chip.secondary
}
