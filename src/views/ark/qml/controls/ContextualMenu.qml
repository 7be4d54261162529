import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// Buttons in a row on a framed surface, for actions on a selection.
Rectangle {
    default property alias content: row.data

    implicitWidth: row.implicitWidth + 2 * ArkTokens.Style.padding.small
    implicitHeight: ArkTokens.Style.variable.controlsHeight.medium
    radius: ArkTokens.Style.radius.medium
    color: ArkTokens.Style.idle.bg.primary_inv

    Row {
        id: row
        anchors.centerIn: parent
        spacing: ArkTokens.Style.spacing.xsmall
    }
}
