import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// Styled text in the "body.md" style unless another `type` is given.
Text {
    id: root

    property var type: ArkTokens.Style.body.md

    font.family: root.type.fontFamily
    font.pixelSize: root.type.fontSize
    font.weight: root.type.fontWeight
    font.letterSpacing: root.type.letterSpacing
    lineHeight: root.type.lineHeight
    color: ArkTokens.Style.idle.text.primary
    wrapMode: Text.Wrap
    // Read out as its words, without the markup of a link.
    Accessible.role: Accessible.StaticText
    Accessible.name: root.text.replace(/<[^>]*>/g, "").trim()
}
