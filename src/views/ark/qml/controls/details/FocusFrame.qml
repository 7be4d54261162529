import QtQuick
import ark.tokens as ArkTokens

// The keyboard focus ring around a control.
Rectangle {
    color: "transparent"
    border.width: 2
    border.color: ArkTokens.Style.focus.inFocus
    anchors.margins: -ArkTokens.Style.focus.offset.medium
}
