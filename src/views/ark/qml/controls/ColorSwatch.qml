import QtQuick
import ark.tokens as ArkTokens

// A round colour swatch, optionally split into two colours.
Item {
    id: root

    property color color: "black"
    property color secondColor: "transparent"
    property bool twoColored: false

    implicitWidth: 32
    implicitHeight: 32

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.color
        border.color: ArkTokens.Style.idle.border.secondary
        border.width: 1
        clip: true
        Rectangle {
            visible: root.twoColored
            x: parent.width / 2
            width: parent.width / 2
            height: parent.height
            color: root.secondColor
        }
    }
}
