import QtQuick
import ark.tokens as ArkTokens

// A line between the sections of a foldout.
Rectangle {
    implicitWidth: 200
    implicitHeight: ArkTokens.Style.dividerSize
    color: ArkTokens.Style.divider.color
}
