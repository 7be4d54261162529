import QtQuick as QQ
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A single-line text entry in the input typography; without antialiasing it draws its
// font unsmoothed.
QQ.TextInput {
    id: input

    property var typography: ArkTokens.Style.body.md

    ArkControls.FontExtender {
        id: extender
        antialiasing: input.antialiasing
        font.family: input.typography.fontFamily
        font.pixelSize: input.typography.fontSize
    }

    font: extender.font
    color: ArkTokens.Style.idle.text.primary
    selectByMouse: true
    clip: true
}
