import QtQuick
import com.corvantine 1.0

// The selected strokes of a page view, which the tiles leave out while they are selected,
// drawn once from the page over the place they hold, in a frame that a drag moves. It fills
// the page view it marks.
Item {
    id: frame

    // The page view whose selection is shown, and the number of its page.
    property var sceneView: null
    property int pageNumber: 0
    // Whether a drag inside the frame moves what is selected: while the selection tool is in
    // use.
    property bool movable: false

    SelectionImage {
        id: selectionPreview

        objectName: "selectionPreview"
        property rect sceneRect: Qt.rect(0, 0, 0, 0)
        readonly property var tileManager: frame.sceneView ? frame.sceneView.tileManager : null
        // Reading the scale ties the place to every scroll and zoom.
        readonly property rect shown: tileManager && tileManager.scale > 0
                                      ? tileManager.sceneToView(sceneRect)
                                      : Qt.rect(0, 0, 0, 0)
        x: shown.x
        y: shown.y
        width: shown.width
        height: shown.height
        visible: sceneRect.width > 0 && !!frame.sceneView && !!frame.sceneView.controller
                 && frame.sceneView.controller.itemSelection.itemCount > 0
    }
    // What is selected is marked: a frame a little outside the selected strokes.
    Rectangle {
        objectName: "selectionFrame"
        readonly property int margin: 6
        x: selectionPreview.x - margin
        y: selectionPreview.y - margin
        width: selectionPreview.width + 2 * margin
        height: selectionPreview.height + 2 * margin
        visible: selectionPreview.visible
        color: "#1a35a7ff"
        border.color: "#35a7ff"
        border.width: 2

        // A press inside the frame takes hold of what is selected, ahead of the lasso: a
        // drag moves it, shown moving as it goes, and the release puts it down as one step
        // to undo. That step ends the selection, whose record still describes the strokes
        // where they were. A click leaves the selection as it is.
        MouseArea {
            objectName: "selectionMoveArea"
            anchors.fill: parent
            enabled: frame.movable && parent.visible
            readonly property var sceneView: frame.sceneView
            // Scene points: the frame moves under the pointer while it is dragged.
            property point pressedAt
            property point movedTo
            property bool moving: false
            function scenePoint(mouse) {
                return sceneView.tileManager.viewToScene(mapToItem(sceneView, mouse.x, mouse.y))
            }
            function putDown() {
                const controller = sceneView.controller
                if (moving && controller) {
                    controller.applyPendingEdit(controller.layers.currentLayer)
                    controller.clearSelectedItems()
                }
                moving = false
            }
            onPressed: mouse => {
                if (!sceneView.tileManager) {
                    mouse.accepted = false
                    return
                }
                pressedAt = scenePoint(mouse)
                movedTo = pressedAt
                moving = false
            }
            onPositionChanged: mouse => {
                const controller = sceneView.controller
                if (!controller || !sceneView.tileManager)
                    return
                const at = scenePoint(mouse)
                // A hand that clicks moves a little; the selection stays put until the
                // pointer has gone as far as a drag goes, then follows it from the press.
                if (!moving) {
                    const shown = mapToItem(sceneView, mouse.x, mouse.y)
                    const pressed = sceneView.tileManager.sceneToView(pressedAt)
                    if (Math.hypot(shown.x - pressed.x, shown.y - pressed.y)
                        < Qt.styleHints.startDragDistance)
                        return
                    moving = true
                }
                controller.moveSelectedItems(controller.layers.currentLayer,
                                             Qt.point(at.x - movedTo.x, at.y - movedTo.y))
                movedTo = at
            }
            onReleased: putDown()
            onCanceled: putDown()
        }
    }
    Connections {
        target: frame.sceneView ? frame.sceneView.controller : null
        function onAreaSelected(layer, sceneRect) {
            const controller = frame.sceneView.controller
            // The image has a pixel a scene unit, over the area widened to whole units.
            const left = Math.floor(sceneRect.x)
            const top = Math.floor(sceneRect.y)
            selectionPreview.sceneRect = Qt.rect(
                left, top, Math.ceil(sceneRect.x + sceneRect.width) - left,
                Math.ceil(sceneRect.y + sceneRect.height) - top)
            selectionPreview.updateImage(controller.worker, frame.pageNumber, layer,
                                         selectionPreview.sceneRect,
                                         controller.itemSelection.pendingEdit)
            selectionPreview.update()
        }
    }
}
