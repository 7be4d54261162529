import QtQuick
import ark.tokens as ArkTokens

// The tint and frame over a view while files are dragged over it.
Rectangle {
    property bool active: false

    visible: active
    color: Qt.rgba(0.886, 0.29, 0.216, 0.08)
    border.width: ArkTokens.Style.borderWidth.thick
    border.color: "#E24A37"
    radius: ArkTokens.Style.radius.small
}
