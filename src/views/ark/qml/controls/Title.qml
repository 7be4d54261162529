import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// Styled text in the "title.md" style unless another `type` is given.
Text {
    id: root

    property var type: ArkTokens.Style.title.md

    font.family: root.type.fontFamily
    font.pixelSize: root.type.fontSize
    font.weight: root.type.fontWeight
    font.letterSpacing: root.type.letterSpacing
    lineHeight: root.type.lineHeight
    color: ArkTokens.Style.idle.text.primary
    wrapMode: Text.Wrap
}
