import QtQuick
import QtQuick.Templates as T
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// An icon, or a colour swatch, with a label under it.
T.Button {
    id: item

    property string iconSource: "qrc:/ark/icons/placeholder"
    property color swatchColor: "transparent"
    property bool showSwatch: false

    checkable: true
    hoverEnabled: true
    implicitWidth: 72
    implicitHeight: 72
    background: Rectangle {
        radius: ArkTokens.Style.radius.small
        color: item.checked ? ArkTokens.Style.interaction.bg.selected
             : item.hovered ? ArkTokens.Style.interaction.bg.hover : "transparent"
    }
    contentItem: Column {
        spacing: 4
        ArkControls.Icon {
            visible: !item.showSwatch
            anchors.horizontalCenter: parent.horizontalCenter
            source: item.iconSource
        }
        ArkControls.ColorSwatch {
            visible: item.showSwatch
            anchors.horizontalCenter: parent.horizontalCenter
            color: item.swatchColor
        }
        ArkControls.Caption {
            anchors.horizontalCenter: parent.horizontalCenter
            text: item.text
        }
    }
}
