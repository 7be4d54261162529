import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// Text in a token typography, with the design system's line-breaking rules.
Text {
    id: root

    property var typography: ArkTokens.Style.body.md
    property string sourceText: ""

    font.family: typography ? typography.fontFamily : ArkTokens.Style.body.md.fontFamily
    font.pixelSize: typography ? typography.fontSize : 16
    font.weight: typography ? typography.fontWeight : Font.Normal
    font.letterSpacing: typography ? typography.letterSpacing : 0
    lineHeight: typography ? typography.lineHeight : 1.5
    color: ArkTokens.Style.idle.text.primary
    wrapMode: Text.Wrap
}
