import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// Mutually exclusive options in a row.
Rectangle {
    id: control

    property var model: []
    property int currentIndex: 0

    implicitWidth: row.implicitWidth + 4
    implicitHeight: ArkTokens.Style.variable.controlsHeight.small
    radius: ArkTokens.Style.radius.small
    color: ArkTokens.Style.idle.bg.secondary

    Row {
        id: row
        anchors.centerIn: parent
        Repeater {
            model: control.model
            delegate: ArkControls.Button {
                required property int index
                required property string modelData
                type: ArkTokens.ButtonSet.tertiary
                text: modelData
                checked: index === control.currentIndex
                onClicked: control.currentIndex = index
            }
        }
    }
}
