import QtQuick
import QtQuick.Controls

// The action-bar buttons while pages are selected: delete, restore, move, export, share,
// rename, favorite and tag, each shown while its action is enabled. The actions are
// objects with text, enabled and trigger(), as the window's action manager holds them.
Row {
    id: row

    property var actions: null
    property var selection: null
    readonly property var ordered: actions ? [
        { name: "delete", action: actions.deleteAction },
        { name: "restore", action: actions.restoreAction },
        { name: "move", action: actions.moveAction },
        { name: "export", action: actions.exportAction, text: qsTr("Export") },
        { name: "share", action: actions.shareAction },
        { name: "rename", action: actions.renameAction },
        { name: "favorite", action: actions.bookmarkAction,
          text: selection && selection.includesOnlyPinned ? "\u2606" : "\u2605" },
        { name: "tag", action: actions.tagAction },
    ] : []

    objectName: "actionRow"
    visible: !selection || selection.renameId === ""
    spacing: NavigatorValues.baseMargin

    Repeater {
        model: row.ordered
        delegate: Button {
            objectName: "actionRow:" + modelData.name
            visible: modelData.action !== undefined && modelData.action !== null
                     && modelData.action.enabled
            text: modelData.text !== undefined ? modelData.text
                                               : (modelData.action ? modelData.action.text : "")
            onClicked: modelData.action.trigger()
        }
    }
}
