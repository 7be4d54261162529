import QtQuick
import ark.tokens as ArkTokens

// The margin scale of the current orientation.
QtObject {
    readonly property var horizontal: ArkTokens.Settings.landscape
        ? ArkTokens.Style.margin.landscape.horizontal : ArkTokens.Style.margin.portrait.horizontal
    readonly property var vertical: ArkTokens.Settings.landscape
        ? ArkTokens.Style.margin.landscape.vertical : ArkTokens.Style.margin.portrait.vertical
}
