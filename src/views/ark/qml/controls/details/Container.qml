import QtQuick
import ark.tokens as ArkTokens

// A framed surface of the tokens' primary background.
Rectangle {
    property bool inverted: false

    color: inverted ? ArkTokens.Style.idle.bg.primary_inv : ArkTokens.Style.idle.bg.primary
    border.width: ArkTokens.Style.borderWidth.idle
    border.color: inverted ? ArkTokens.Style.idle.border.primary_inv : ArkTokens.Style.idle.border.primary
    radius: ArkTokens.Style.radius.small
}
