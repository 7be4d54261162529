import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A chip with default, selected and long-pressed states.
ArkControls.ButtonBase {
    id: chip

    property bool longPressed: false

    type: ArkTokens.SelectableChip.secondary
    checkable: true
    onPressAndHold: chip.longPressed = true
    onReleased: chip.longPressed = false
}
