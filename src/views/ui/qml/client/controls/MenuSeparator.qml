import QtQuick
import QtQuick.Templates as T
import ark.tokens as ArkTokens

// A line between groups of menu entries.
T.MenuSeparator {
    implicitWidth: 200
    implicitHeight: ArkTokens.Style.padding.small * 2 + ArkTokens.Style.dividerSize
    padding: ArkTokens.Style.padding.small

    contentItem: Rectangle {
        implicitHeight: ArkTokens.Style.dividerSize
        color: ArkTokens.Style.divider.color
    }
}
