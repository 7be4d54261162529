import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A selector that opens a list of choices under itself.
Item {
    id: root

    property var model: []
    property int currentIndex: 0
    property bool open: false

    implicitWidth: 240
    implicitHeight: selector.implicitHeight

    ArkControls.Selector {
        id: selector
        width: parent.width
        text: root.model.length > root.currentIndex ? root.model[root.currentIndex] : ""
        onClicked: root.open = !root.open
    }
    ArkControls.Foldout {
        visible: root.open
        y: selector.height
        width: parent.width
        z: 1
        Repeater {
            model: root.model
            delegate: ArkControls.FoldoutItem {
                required property int index
                required property string modelData
                text: modelData
                iconSource: ""
                onClicked: { root.currentIndex = index; root.open = false }
            }
        }
    }
}
