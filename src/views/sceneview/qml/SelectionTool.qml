import QtQml
import com.corvantine 1.0

// The selection tool of a page view, toggled by its key action (the right Super key) and
// chosen with the bar's tool buttons: a stroke drawn with it selects the strokes that lie
// inside it instead of staying on the page. The pen is the other tool. Strokes copied or cut
// from a page go to the program's clipboard, in page coordinates, so that a paste onto a page
// of any document lands where they were, as far as that page reaches.
QtObject {
    id: tool

    // The page view whose strokes are selected.
    property var sceneView: null
    // Whether strokes drawn select instead of staying on the page.
    property bool active: false

    readonly property var controller: sceneView ? sceneView.controller : null
    readonly property bool strokesSelected: !!controller && controller.itemSelection.containsStroke
    readonly property bool strokesCopied: Clipboard.hasItems

    function setActive(on) {
        if (active === on)
            return
        active = on
        // Another tool ends the selection.
        if (!on && controller)
            controller.clearSelectedItems()
    }
    function toggle() {
        setActive(!active)
    }
    function copySelection() {
        if (!controller)
            return
        Clipboard.items = controller.cloneSelectedItems(controller.layers.currentLayer, 1.0)
        Clipboard.lastCopiedType = Clipboard.Items
    }
    function cutSelection() {
        copySelection()
        deleteSelection()
    }
    function pasteStrokes() {
        if (!controller || !strokesCopied)
            return
        const copied = Clipboard.items
        // Where they were, or as near as keeps them on this page: a page of another size or
        // shape would otherwise take them beyond its edge.
        controller.cloneAddAndSelectItems(controller.layers.currentLayer, copied, 1.0,
                                          sceneView.pastePosition(
                                              controller.getItemBoundingRect(copied)))
        // What is pasted stays selected, for the selection tool to go on with.
        setActive(true)
    }
    // The selected items leave the page, and the selection ends: deleting leaves its record.
    function deleteSelection() {
        if (!controller)
            return
        controller.deleteSelectedItems(controller.layers.currentLayer)
        controller.clearSelectedItems()
    }
}
