import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A battery outline filled to its charge level.
Item {
    id: root

    property real level: 1.0
    property color color: ArkTokens.Style.idle.text.primary

    implicitWidth: 24
    implicitHeight: 12

    Rectangle {
        id: body
        width: parent.width - 3
        height: parent.height
        color: "transparent"
        border.color: root.color
        border.width: 1.5
        radius: 2
        Rectangle {
            x: 3; y: 3
            height: parent.height - 6
            width: Math.max(0, (parent.width - 6) * Math.min(1, Math.max(0, root.level)))
            color: root.color
        }
    }
    Rectangle { x: body.width; y: parent.height / 3; width: 2; height: parent.height / 3; color: root.color }
}
