import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// The battery icon with its percentage.
Row {
    property real level: 1.0

    spacing: ArkTokens.Style.spacing.xsmall

    ArkControls.BatteryIcon { anchors.verticalCenter: parent.verticalCenter; level: parent.level }
    ArkControls.Caption { text: Math.round(parent.level * 100) + "%" }
}
