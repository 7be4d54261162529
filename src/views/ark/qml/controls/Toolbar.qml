pragma Singleton
import QtQuick
import ark.tokens as ArkTokens

// The toolbar's shared sizes and colours.
QtObject {
    readonly property color backgroundColor: ArkTokens.Style.idle.bg.primary
    readonly property int buttonSize: ArkTokens.Style.variable.controlsHeight.small
    readonly property int spacing: ArkTokens.Style.spacing.xsmall
}
