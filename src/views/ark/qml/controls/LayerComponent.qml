import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// The visual representation of a LayerItem: its eye, its label and its action buttons.
Rectangle {
    id: root

    property ArkControls.LayerItem layerItem: null
    property Component actionDelegate: defaultActionDelegate

    signal actionClicked(var action)
    signal clicked()

    implicitWidth: 320
    implicitHeight: ArkTokens.Style.variable.controlsHeight.medium
    color: root.layerItem && root.layerItem.selected ? ArkTokens.Style.interaction.bg.selected
                                                     : ArkTokens.Style.idle.bg.primary

    MouseArea { anchors.fill: parent; onClicked: root.clicked() }

    Row {
        anchors.fill: parent
        anchors.leftMargin: ArkTokens.Style.padding.small
        spacing: ArkTokens.Style.spacing.small

        ArkControls.IconButton {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.layerItem !== null
            iconSource: root.layerItem && root.layerItem.visible.icon !== ""
                ? root.layerItem.visible.icon : "qrc:/ark/icons/eye"
            onClicked: root.layerItem.visible.click()
        }
        ArkControls.Label {
            anchors.verticalCenter: parent.verticalCenter
            text: root.layerItem ? root.layerItem.label : ""
        }
        Repeater {
            model: root.layerItem ? root.layerItem.actions : null
            delegate: root.actionDelegate
        }
    }

    Component {
        id: defaultActionDelegate
        ArkControls.IconButton {
            required property var modelData
            iconSource: modelData.icon
            opacity: modelData.state === ArkControls.LayerAction.Hidden ? 0 : 1
            enabled: modelData.state === ArkControls.LayerAction.Default
            onClicked: root.actionClicked(modelData)

            Image {
                anchors.fill: parent
                visible: !parent.enabled
                fillMode: Image.Tile
                source: "qrc:/ark-imports/ark/controls/device/ark-dither.png"
            }
        }
    }
}
