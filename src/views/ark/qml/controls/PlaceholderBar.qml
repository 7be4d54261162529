import QtQuick
import ark.tokens as ArkTokens

// An empty bar of the navigation bar's height.
Item {
    implicitWidth: 480
    implicitHeight: ArkTokens.Style.variable.controlsHeight.large
}
