import QtQuick
import com.corvantine 1.0

// Scrolling and zooming the page of a scene view, as the wheel, the keys and the View menu ask
// for them. The tile manager keeps the view inside the page's scroll boundary, so nothing here
// clamps a scroll. Scales are view pixels per scene unit; the page is the scene view's
// exterior boundary, which grows with what is drawn beyond the paper.
Item {
    id: navigation

    required property var sceneView
    readonly property var tileManager: sceneView.tileManager
    readonly property rect page: sceneView.sceneExteriorBoundary
    readonly property real scale: tileManager ? tileManager.scale : 0
    readonly property point center: tileManager ? tileManager.center : Qt.point(0, 0)
    // The default scale is only known while the view is active; asked otherwise it warns.
    readonly property real defaultScale: sceneView.status === SceneView.Active
                                         ? sceneView.defaultScale : 0
    // Where the page opens, which resetting the zoom goes back to.
    readonly property real contentScale: sceneView.status === SceneView.Active
                                         ? sceneView.contentScale : 0
    readonly property point contentCenter: sceneView.status === SceneView.Active
                                           ? sceneView.contentCenter : Qt.point(0, 0)
    readonly property real widthFitScale: page.width > 0 ? sceneView.width / page.width : 0
    readonly property real heightFitScale: page.height > 0 ? sceneView.height / page.height : 0
    // A zoom step of the menu and of one wheel notch.
    readonly property real zoomStep: 1.25
    // From a quarter to four times the default, and always far enough for both fits.
    readonly property real minimumScale: Math.min(defaultScale / 4, widthFitScale, heightFitScale)
    readonly property real maximumScale: Math.max(defaultScale * 4, widthFitScale, heightFitScale)
    // One wheel notch in view pixels, and an arrow key's step.
    readonly property real wheelNotch: 120
    readonly property real keyStep: 40

    readonly property bool ready: !!tileManager && scale > 0 && defaultScale > 0
                                  && page.width > 0 && page.height > 0
    readonly property bool canZoomIn: ready && scale < maximumScale && !sameScale(scale, maximumScale)
    readonly property bool canZoomOut: ready && scale > minimumScale && !sameScale(scale, minimumScale)
    readonly property bool canResetZoom: ready && contentScale > 0
        && (!sameScale(scale, contentScale) || !samePixel(center.x, contentCenter.x)
            || !samePixel(center.y, contentCenter.y))
    // A fit that would move the view by less than a pixel has nothing to do.
    readonly property bool canFitToWidth: ready
        && (!sameScale(scale, widthFitScale) || !samePixel(center.x, pageCenter().x))
    readonly property bool canFitToHeight: ready
        && (!sameScale(scale, heightFitScale) || !samePixel(center.x, pageCenter().x)
            || !samePixel(center.y, pageCenter().y))

    function sameScale(a, b) {
        return Math.abs(a - b) <= 1e-9 * Math.max(Math.abs(a), Math.abs(b))
    }
    // Two scene coordinates that the view shows within one pixel of each other.
    function samePixel(a, b) {
        return Math.abs(a - b) * scale < 1
    }
    function pageCenter() {
        return Qt.point(page.x + page.width / 2, page.y + page.height / 2)
    }
    function viewCenter() {
        return Qt.point(sceneView.width / 2, sceneView.height / 2)
    }

    // A scroll that found the view at the page's end (1) or start (-1) already: the document
    // view turns the page there.
    signal pageEndReached(int direction)

    // Positive distances show what lies right of and below the view, in view pixels. Whether
    // the view moved: the tile manager stops it at the page's edges.
    function scrollBy(dx, dy) {
        if (!tileManager)
            return false
        // Numbers, not the point: a point read from a property follows the property.
        const beforeX = center.x
        const beforeY = center.y
        tileManager.moveViewBy(Qt.point(-dx, -dy))
        return !samePixel(beforeX, tileManager.center.x) || !samePixel(beforeY, tileManager.center.y)
    }
    // Scrolls down (positive) or up, or, where the view stands at that end of the page already,
    // asks for the next or the previous page.
    function scrollOrTurn(dy) {
        if (!scrollBy(0, dy) && dy !== 0)
            pageEndReached(dy > 0 ? 1 : -1)
    }
    // What a touchpad scrolled past the page's end, in view pixels: a notch of it turns the
    // page, so that one flick does not run through every page that fits the view.
    property real overscroll: 0
    // Keeps the scene point under `viewPoint` where it is; the scale stays within its limits.
    function zoomBy(factor, viewPoint) {
        if (!ready)
            return
        const target = Math.max(minimumScale, Math.min(maximumScale, scale * factor))
        if (!sameScale(target, scale))
            tileManager.zoomOnPoint(viewPoint, target / scale)
    }
    function zoomIn() { zoomBy(zoomStep, viewCenter()) }
    function zoomOut() { zoomBy(1 / zoomStep, viewCenter()) }
    // The zoom and the scroll of a page just opened.
    function resetZoom() {
        if (ready)
            sceneView.setFocalPointToContent()
    }
    // The page's width across the view; what was in the middle of the view stays there.
    function fitToWidth() {
        if (ready)
            sceneView.setFocalPoint(Qt.point(pageCenter().x, center.y), widthFitScale)
    }
    // The whole page in the view.
    function fitToHeight() {
        if (ready)
            sceneView.setFocalPoint(pageCenter(), heightFitScale)
    }

    // A page turned to by Home or End shows from its top or to its end once its view can
    // scroll: -1 for the top, 1 for the end, 0 while nothing waits.
    property int edgeToShow: 0
    function showEdge(edge) {
        edgeToShow = edge
        showWaitingEdge()
    }
    function showWaitingEdge() {
        if (edgeToShow === 0 || !ready)
            return
        // Further than the whole page: the tile manager stops the view at the page's edge.
        scrollBy(0, edgeToShow * (page.height * scale + sceneView.height))
        edgeToShow = 0
    }
    onReadyChanged: showWaitingEdge()

    // The page keys always scroll; the arrow keys only while no text takes them for its cursor.
    function handleKey(event, textEditing) {
        if (!ready)
            return
        if (event.key === Qt.Key_PageDown || event.key === Qt.Key_PageUp) {
            scrollOrTurn(event.key === Qt.Key_PageDown ? sceneView.height : -sceneView.height)
            event.accepted = true
            return
        }
        const modifiers = event.modifiers & ~Qt.KeypadModifier
        // Space pages on as Page Down does, and Shift+Space back, while it types no text.
        if (!textEditing && event.key === Qt.Key_Space
            && (modifiers === Qt.NoModifier || modifiers === Qt.ShiftModifier)) {
            scrollOrTurn(modifiers === Qt.ShiftModifier ? -sceneView.height : sceneView.height)
            event.accepted = true
            return
        }
        if (textEditing || modifiers !== Qt.NoModifier)
            return
        switch (event.key) {
        case Qt.Key_Down:
            scrollBy(0, keyStep)
            break
        case Qt.Key_Up:
            scrollBy(0, -keyStep)
            break
        // Sideways while the page is wider than the view; where it is not, the next page.
        case Qt.Key_Right:
            if (!scrollBy(keyStep, 0))
                pageEndReached(1)
            break
        case Qt.Key_Left:
            if (!scrollBy(-keyStep, 0))
                pageEndReached(-1)
            break
        default:
            return
        }
        event.accepted = true
    }

    // The wheel scrolls, by its pixels where it gives them (a touchpad); with Shift it scrolls
    // sideways, which a mouse with one wheel has no other way to do while the arrow keys move
    // the text cursor; with Ctrl it zooms on the pointer, a step a notch.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: wheel => {
            if (wheel.modifiers & Qt.ControlModifier) {
                const notches = wheel.angleDelta.y / 120
                if (notches !== 0)
                    navigation.zoomBy(Math.pow(navigation.zoomStep, notches),
                                      Qt.point(wheel.x, wheel.y))
                wheel.accepted = true
                return
            }
            const pixels = wheel.pixelDelta.x !== 0 || wheel.pixelDelta.y !== 0
            const dx = pixels ? -wheel.pixelDelta.x
                              : -wheel.angleDelta.x / 120 * navigation.wheelNotch
            const dy = pixels ? -wheel.pixelDelta.y
                              : -wheel.angleDelta.y / 120 * navigation.wheelNotch
            wheel.accepted = true
            if (wheel.modifiers & Qt.ShiftModifier) {
                navigation.scrollBy(dy, dx)
                return
            }
            if (navigation.scrollBy(dx, dy) || dy === 0) {
                navigation.overscroll = 0
                return
            }
            // Down past the page's end, or up past its start: a notch turns the page.
            if (navigation.overscroll * dy < 0)
                navigation.overscroll = 0
            navigation.overscroll += dy
            if (Math.abs(navigation.overscroll) >= navigation.wheelNotch) {
                const direction = navigation.overscroll > 0 ? 1 : -1
                navigation.overscroll = 0
                navigation.pageEndReached(direction)
            }
        }
    }
}
