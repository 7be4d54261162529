import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A sidebar entry that unfolds the items under it.
Column {
    id: root

    property alias text: header.text
    property alias iconSource: header.iconSource
    property bool expanded: false
    default property alias items: list.data

    ArkControls.SidebarItem {
        id: header
        checkable: false
        onClicked: root.expanded = !root.expanded
    }
    Column {
        id: list
        visible: root.expanded
        leftPadding: ArkTokens.Style.padding.large
    }
}
