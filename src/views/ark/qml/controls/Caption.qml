import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// Styled text in the "caption.md" style unless another `type` is given.
Text {
    id: root

    property var type: ArkTokens.Style.caption.md

    font.family: root.type.fontFamily
    font.pixelSize: root.type.fontSize
    font.weight: root.type.fontWeight
    font.letterSpacing: root.type.letterSpacing
    lineHeight: root.type.lineHeight
    color: ArkTokens.Style.idle.text.primary
    wrapMode: Text.Wrap
}
