import QtQuick
import ark.tokens as ArkTokens
import common

// Text in the views' paragraph style.
Text {
    font.pixelSize: Values.fontSizeParagraph
    color: ArkTokens.Style.idle.text.primary
    renderType: Values.fontRenderType
    elide: Text.ElideRight
    lineHeight: Values.lineHeight
    textFormat: Text.PlainText
}
