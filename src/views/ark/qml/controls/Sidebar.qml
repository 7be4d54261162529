pragma Singleton
import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// The sidebar's colours and the functions that build its content.
QtObject {
    id: sidebar

    readonly property color backgroundColor: ArkTokens.Style.idle.bg.secondary
    readonly property int width: ArkTokens.Sidebar.primary.foldout.idle.width

    // Builds a column of items from a list of { text, icon } or { label } entries.
    function createContainer(parent, entries) {
        const column = Qt.createQmlObject("import QtQuick; Column {}", parent)
        for (const entry of entries) {
            if (entry.label !== undefined) {
                const label = Qt.createComponent("SidebarLabel.qml")
                label.createObject(column, { text: entry.label })
            } else {
                const item = Qt.createComponent("SidebarItem.qml")
                item.createObject(column, { text: entry.text, iconSource: entry.icon || "" })
            }
        }
        return column
    }
}
