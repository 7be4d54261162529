import QtQuick
import ark.controls as ArkControls

// An icon above a label.
Column {
    id: root

    property string iconSource: ""
    property string text: ""
    property var iconStyle: ({ sizing: 24, fill: "black", borderColor: "black" })
    property var labelStyle: ({ fill: "black", typography: null })

    spacing: 4

    ArkControls.Icon {
        anchors.horizontalCenter: parent.horizontalCenter
        source: root.iconSource
        style: root.iconStyle
    }
    TextLabel {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.text !== ""
        text: root.text
        color: root.labelStyle.fill
        typography: root.labelStyle.typography
    }
}
