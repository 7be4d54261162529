import QtQuick

// Scrolls a flickable by wheel and touchpad alone: the flickable's own dragging is off on
// the desktop, and each step is clamped to the content, header and margins included.
WheelHandler {
    id: handler

    // Any item may be the target; only a flickable one scrolls.
    property Flickable flickable: target instanceof Flickable ? target : null
    property bool horizontalEnabled: false
    property bool isMobile: false

    acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
    acceptedModifiers: Qt.NoModifier

    Component.onCompleted: if (!isMobile && flickable) flickable.interactive = false

    function scrollBy(deltaX, deltaY) {
        const f = flickable
        if (!f)
            return
        const headerHeight = f.headerItem ? f.headerItem.height : 0
        const minimum = -headerHeight - f.topMargin
        const maximum = f.contentHeight - f.height + f.topMargin + f.bottomMargin - headerHeight
        if (deltaY !== 0) {
            f.flick(0, 0.000001)
            f.contentY = Math.max(minimum, Math.min(Math.max(minimum, maximum), f.contentY + deltaY))
        }
        if (horizontalEnabled && deltaX !== 0) {
            f.flick(0.000001, 0)
            f.contentX = Math.max(0, Math.min(Math.max(0, f.contentWidth - f.width), f.contentX + deltaX))
        }
        f.returnToBounds()
    }

    onWheel: event => {
        const pixel = event.pixelDelta
        const delta = pixel.x !== 0 || pixel.y !== 0 ? pixel : event.angleDelta
        scrollBy(-delta.x, -delta.y)
        event.accepted = true
    }
}
