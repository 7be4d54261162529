import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A flow of tag chips that can expand to show all of them.
Column {
    id: root

    property var tags: []
    property bool expanded: false
    property int collapsedCount: 6

    spacing: ArkTokens.Style.spacing.small

    Flow {
        width: 320
        spacing: ArkTokens.Style.spacing.xsmall
        Repeater {
            model: root.expanded ? root.tags : root.tags.slice(0, root.collapsedCount)
            delegate: ArkControls.SelectableChip { required property string modelData; text: modelData }
        }
    }
    ArkControls.Button {
        visible: root.tags.length > root.collapsedCount
        type: ArkTokens.Button.tertiary
        text: root.expanded ? qsTr("Show less") : qsTr("Show all")
        onClicked: root.expanded = !root.expanded
    }
}
