import QtQuick
import ark.tokens as ArkTokens
import common

// The text of a tag pill: one line, cut at the end.
Text {
    font.pixelSize: Values.fontSizeCaption * 1.2
    color: ArkTokens.Style.idle.text.primary
    renderType: Values.fontRenderType
    elide: Text.ElideRight
    maximumLineCount: 1
    textFormat: Text.PlainText
    verticalAlignment: Text.AlignVCenter
}
