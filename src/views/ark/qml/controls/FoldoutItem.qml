import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// One entry of a foldout: an icon and a label.
ArkControls.ButtonBase {
    type: ArkTokens.Button.tertiary
    horizontalAlignment: Qt.AlignLeft
    iconSource: "qrc:/ark/icons/placeholder"
}
