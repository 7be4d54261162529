import QtQuick
import ark.tokens as ArkTokens

// A panel of a view: a framed surface for grouped content.
Rectangle {
    default property alias content: inner.data

    implicitWidth: 240
    implicitHeight: 160
    radius: ArkTokens.Style.radius.medium
    color: ArkTokens.Style.idle.bg.secondary
    border.color: ArkTokens.Style.idle.border.primary
    border.width: ArkTokens.Style.borderWidth.idle

    Item { id: inner; anchors.fill: parent; anchors.margins: ArkTokens.Style.padding.medium }
}
