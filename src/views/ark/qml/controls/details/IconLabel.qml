import QtQuick
import ark.controls as ArkControls

// An icon left of a label, either of them optional.
Row {
    id: root

    property string iconSource: ""
    property string text: ""
    property var iconStyle: ({ sizing: 24, fill: "black", borderColor: "black" })
    property var labelStyle: ({ fill: "black", typography: null })
    property int alignment: Qt.AlignHCenter

    spacing: 8

    ArkControls.Icon {
        anchors.verticalCenter: parent.verticalCenter
        source: root.iconSource
        style: root.iconStyle
    }
    TextLabel {
        anchors.verticalCenter: parent.verticalCenter
        visible: root.text !== ""
        text: root.text
        color: root.labelStyle.fill
        typography: root.labelStyle.typography
    }
}
