import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A framed container that opens beside a toolbar button.
Rectangle {
    default property alias content: column.data

    implicitWidth: Math.max(200, column.implicitWidth + 2 * ArkTokens.Style.padding.medium)
    implicitHeight: column.implicitHeight + 2 * ArkTokens.Style.padding.medium
    radius: ArkTokens.Style.radius.medium
    color: ArkTokens.Style.idle.bg.overlay
    border.color: ArkTokens.Style.idle.border.primary
    border.width: ArkTokens.Style.borderWidth.idle

    Column {
        id: column
        x: ArkTokens.Style.padding.medium
        y: ArkTokens.Style.padding.medium
        spacing: ArkTokens.Style.spacing.small
    }
}
