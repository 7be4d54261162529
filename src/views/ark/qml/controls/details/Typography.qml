import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// Styled text whose `type` names a text style of the tokens; the text rules apply.
TextLabel {
    id: root

    property var type: ArkTokens.Style.body.md

    typography: type
    textFormat: Text.PlainText
    text: ArkControls.TextRules.apply(sourceText, Text.PlainText, ArkTokens.Settings.textRulesPolicy)
}
