import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A title over a list of CellItems.
Column {
    property string title: ""
    default property alias items: list.data

    spacing: ArkTokens.Style.spacing.xsmall

    ArkControls.Label { text: parent.title; visible: text !== "" }
    Column { id: list; width: parent.width }
}
