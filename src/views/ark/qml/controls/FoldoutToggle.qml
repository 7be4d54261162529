import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A labelled toggle inside a foldout.
Row {
    property alias text: label.text
    property alias checked: toggle.checked

    spacing: ArkTokens.Style.spacing.medium

    ArkControls.Label { id: label; anchors.verticalCenter: parent.verticalCenter }
    ArkControls.Toggle { id: toggle; anchors.verticalCenter: parent.verticalCenter }
}
