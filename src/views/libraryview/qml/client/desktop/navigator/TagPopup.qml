import QtQuick
import QtQuick.Controls
import client.navigator

// The tag chooser of the selection: every tag of the library, marked when every selected
// entry has it and half-marked when only some do. A click cycles a tag through marked and
// unmarked (a half-marked one becomes marked first). A name typed into the field becomes a
// new tag, marked for the whole selection. "Done" and a click outside keep what was chosen
// and typed; Escape drops it.
Popup {
    id: popup

    property var tags: []
    property var selectedTags: []
    property var partiallySelectedTags: []
    property bool modified: false
    // The marks as the popup opened. What the person leaves untouched is given back as the
    // items hold it when the choice is made: a sync may have changed their tags meanwhile.
    property var openedSelectedTags: []
    property var openedPartiallySelectedTags: []
    // The item the popup opens under.
    property var pointTo: null

    signal accepted()

    // A name typed but not yet added is what the person meant to add. Once per opening.
    function commit() {
        addTag(newTagField.text)
        newTagField.text = ""
        if (modified) {
            modified = false
            accepted()
        }
    }

    // Escape is the popup's own, so that it can tell a cancel from a click outside.
    closePolicy: Popup.CloseOnPressOutside
    property bool cancelled: false
    onClosed: {
        if (!cancelled)
            commit()
    }

    objectName: "tagPopup"
    padding: NavigatorValues.baseMargin
    width: 420 * NavigatorValues.scale * 2

    // Marks from the tag lists of the selected items: a tag on all of them is selected, on
    // some of them partially selected.
    function addTagsForEntry(tagLists) {
        const counts = {}
        for (const list of tagLists) {
            for (const tag of list)
                counts[tag] = (counts[tag] || 0) + 1
        }
        const all = []
        const some = []
        for (const tag in counts)
            (counts[tag] === tagLists.length ? all : some).push(tag)
        selectedTags = all
        partiallySelectedTags = some
        openedSelectedTags = all
        openedPartiallySelectedTags = some
        modified = false
    }

    // The tags marked since the popup opened, for every item of the selection.
    function addedTags() {
        return selectedTags.filter(tag => openedSelectedTags.indexOf(tag) < 0)
    }

    // Of an item's tags as it holds them now, those to leave as they are: all but the ones
    // the person unmarked. A tag that reached the item while the popup was open (from the
    // other device) was never shown on it, so it stays.
    function keptTags(currentTags) {
        const added = addedTags()
        return currentTags.filter(tag => added.indexOf(tag) < 0 && !unmarked(tag))
    }

    function unmarked(tag) {
        const wasMarked = openedSelectedTags.indexOf(tag) >= 0
            || openedPartiallySelectedTags.indexOf(tag) >= 0
        return wasMarked && selectedTags.indexOf(tag) < 0 && partiallySelectedTags.indexOf(tag) < 0
    }

    function toggle(tag) {
        const wasPartial = partiallySelectedTags.indexOf(tag) >= 0
        partiallySelectedTags = TagUtils.removedFromList(partiallySelectedTags, tag)
        selectedTags = wasPartial && selectedTags.indexOf(tag) < 0
            ? selectedTags.concat([tag]) : TagUtils.toggledInList(selectedTags, tag)
        modified = true
    }

    // A name that is already a tag marks that tag instead of making a second one.
    function addTag(name) {
        const tag = name.trim()
        if (tag === "")
            return
        if (tags.indexOf(tag) < 0)
            tags = tags.concat([tag])
        partiallySelectedTags = TagUtils.removedFromList(partiallySelectedTags, tag)
        if (selectedTags.indexOf(tag) < 0)
            selectedTags = selectedTags.concat([tag])
        modified = true
    }

    function show() {
        if (pointTo) {
            parent = pointTo
            x = 0
            y = pointTo.height
        }
        newTagField.text = ""
        cancelled = false
        open()
        newTagField.forceActiveFocus()
    }

    contentItem: Column {
        spacing: NavigatorValues.baseMargin
        Keys.onEscapePressed: {
            popup.cancelled = true
            popup.close()
        }
        Flow {
            width: popup.availableWidth
            spacing: NavigatorValues.baseMargin / 2
            Repeater {
                model: TagUtils.sortVisibleTags(popup.tags, popup.selectedTags, popup.partiallySelectedTags)
                delegate: Button {
                    objectName: "tagChoice:" + modelData
                    readonly property bool partial: popup.partiallySelectedTags.indexOf(modelData) >= 0
                    checkable: true
                    checked: popup.selectedTags.indexOf(modelData) >= 0
                    text: (partial ? "\u25d1 " : "") + modelData
                    onClicked: popup.toggle(modelData)
                }
            }
        }
        Row {
            spacing: NavigatorValues.baseMargin / 2
            TextField {
                id: newTagField
                objectName: "tagPopupNewTag"
                width: popup.availableWidth - addTagButton.width - parent.spacing
                placeholderText: qsTr("New tag")
                onAccepted: {
                    popup.addTag(text)
                    text = ""
                }
            }
            Button {
                id: addTagButton
                objectName: "tagPopupAdd"
                text: qsTr("Add")
                enabled: newTagField.text.trim() !== ""
                onClicked: {
                    popup.addTag(newTagField.text)
                    newTagField.text = ""
                }
            }
        }
        Button {
            objectName: "tagPopupDone"
            text: qsTr("Done")
            onClicked: popup.close()
        }
    }
}
