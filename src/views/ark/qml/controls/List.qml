import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// Bulleted paragraphs.
Column {
    id: root

    property var items: []
    property var type: ArkTokens.Style.list.md

    spacing: ArkTokens.Style.spacing.small

    Repeater {
        model: root.items
        delegate: Row {
            required property string modelData
            spacing: ArkTokens.Style.spacing.small
            ArkControls.Body { text: "\u2022"; type: root.type }
            ArkControls.Body { text: ArkControls.TextRules.apply(modelData, Text.PlainText); type: root.type }
        }
    }
}
