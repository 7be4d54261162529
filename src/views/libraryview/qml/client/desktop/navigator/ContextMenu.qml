import QtQuick
import QtQuick.Controls
import client.navigator
import common

// The menu of a right click on an entry: open in a new window, export, favorite, rename,
// restore (only in the trash), cut, copy, tag and delete.
Menu {
    id: menu

    property var navigator: null
    property var entry: null
    readonly property var selection: navigator ? navigator.selection : null
    readonly property bool inTrash: navigator !== null && navigator.inTrash

    objectName: "contextMenu"
    title: qsTr("Document")
    // As wide as its longest entry, in every language.
    contentWidth: MenuSizing.widestItem(MenuSizing.menuItems(menu))

    MenuItem {
        objectName: "contextMenu:openWindow"
        text: qsTr("Open in new window")
        enabled: menu.entry !== null && menu.entry.type !== 2 && !menu.inTrash
        onTriggered: menu.navigator.openWindowRequested(menu.entry)
    }
    MenuItem {
        objectName: "contextMenu:export"
        text: qsTr("Export")
        enabled: !menu.inTrash
        onTriggered: menu.navigator.exportRequested(menu.selection.ids)
    }
    MenuSeparator {}
    MenuItem {
        objectName: "contextMenu:favorite"
        text: menu.selection && menu.selection.includesOnlyPinned ? qsTr("Remove from favorites") : qsTr("Favorite")
        enabled: !menu.inTrash
        onTriggered: menu.selection.bookmark()
    }
    MenuItem {
        objectName: "contextMenu:rename"
        text: qsTr("Rename")
        enabled: !menu.inTrash && menu.selection !== null && menu.selection.size === 1
        onTriggered: menu.selection.rename()
    }
    MenuItem {
        objectName: "contextMenu:restore"
        text: qsTr("Restore")
        visible: menu.inTrash
        height: visible ? implicitHeight : 0
        onTriggered: menu.selection.restoreSelected()
    }
    MenuSeparator {}
    MenuItem {
        objectName: "contextMenu:cut"
        text: qsTr("Cut")
        enabled: !menu.inTrash
        onTriggered: menu.selection.cut()
    }
    MenuItem {
        objectName: "contextMenu:copy"
        text: qsTr("Copy")
        enabled: !menu.inTrash
        onTriggered: menu.selection.copy()
    }
    MenuSeparator {}
    MenuItem {
        objectName: "contextMenu:tag"
        text: qsTr("Tag")
        enabled: !menu.inTrash
        onTriggered: menu.navigator.tagRequested()
    }
    MenuItem {
        objectName: "contextMenu:delete"
        text: qsTr("Delete")
        onTriggered: menu.navigator.requestDelete()
    }

    function openAt(cell, at) {
        entry = cell.entry
        popup(cell, at.x, at.y)
    }
}
