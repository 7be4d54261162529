pragma Singleton
import QtQuick

// Tag helpers of the tags view and the tag popups.
QtObject {
    // Items whose tags hold every tag marked 1 in the map; all items when none is marked.
    function filter(taggedPagesList, tagMap) {
        const wanted = []
        for (const tag in tagMap) {
            if (tagMap[tag] === 1)
                wanted.push(tag)
        }
        if (wanted.length === 0)
            return taggedPagesList
        return taggedPagesList.filter(item => wanted.every(tag => item.tags.indexOf(tag) >= 0))
    }

    function getPagesFromSelectedTags(document, selectedTags, pageTagMap) {
        if (!document || !document.pageCount)
            return 0
        const pages = []
        for (let index = 0; index < document.pageCount; ++index) {
            const tags = pageTagMap[index] || []
            if (selectedTags.every(tag => tags.indexOf(tag) >= 0))
                pages.push(index)
        }
        return pages
    }

    function getNoTagsMessage(selectedTags) {
        if (selectedTags && selectedTags.length > 0)
            return qsTr("You can sort your pages after combination of tags. \nSelect one that matches what you're looking for.")
        return qsTr("You can tag pages, files, and folders to find them faster. All your tagged content will appear here so you can easily sort and filter notes and documents.")
    }

    function sortVisibleTags(allTags, selectedTags, partiallySelectedTags) {
        const marked = partiallySelectedTags.concat(selectedTags).reverse()
        return marked.concat(allTags.filter(tag => marked.indexOf(tag) < 0))
    }

    // Opens the window of every tag through the window's navigator; onTagSelected(tag) runs
    // for each tag clicked there, onClose() once the window closes.
    function openAllTagsWindow(windowNavigator, selectedTags, tagsModel, onTagSelected, onClose) {
        if (!windowNavigator || typeof windowNavigator.open !== "function") {
            console.error("TagUtils.openAllTagsWindow: invalid windowNavigator")
            return
        }
        if (!selectedTags || !tagsModel) {
            console.error("TagUtils.openAllTagsWindow: missing selectedTags/tagsModel")
            return
        }
        windowNavigator.open("tags/window/all-tags", {
            selectedTags: selectedTags,
            tagsModel: tagsModel,
            onTagSelected: onTagSelected,
            onClose: onClose
        })
    }

    function toggledInList(list, value) {
        const result = list.slice()
        const at = result.indexOf(value)
        if (at < 0)
            result.push(value)
        else
            result.splice(at, 1)
        return result
    }

    function removedFromList(list, value) {
        return list.filter(item => item !== value)
    }

    // One page-tag call per document of the selected page cells, then the entry tags of the
    // selected documents.
    function setTagOnSelections(controller, pageSelection, model, selectedTags, partiallySelectedTags, selectedIds) {
        const pagesByDocument = {}
        for (const index in pageSelection || {}) {
            if (!pageSelection[index])
                continue
            const item = model[index]
            if (!item) {
                console.warn("invalid page tag")
                continue
            }
            if (!pagesByDocument[item.documentId])
                pagesByDocument[item.documentId] = []
            pagesByDocument[item.documentId].push(item.page)
        }
        for (const documentId in pagesByDocument)
            controller.setPageTags(documentId, pagesByDocument[documentId], selectedTags, partiallySelectedTags)
        for (const id of selectedIds || [])
            controller.setEntryTags(id, selectedTags, partiallySelectedTags)
    }
}
