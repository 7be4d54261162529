import QtQuick
import QtQuick.Window
import common 1.0
import com.corvantine 1.0

// The tablet's screen, live: one painter sized to the view in device pixels, turned with the
// tablet's rotation, fed with the session's updates and pen.
Rectangle {
    id: root

    readonly property real pixelRatio: Math.min(2, Math.max(1, Screen.devicePixelRatio))
    readonly property bool turned: ScreenShareClient.rotation % 180 !== 0

    objectName: "screenShareView"
    color: Window.window && Window.window.visibility === Window.FullScreen ? "#1e1e1e" : "#ffffff"

    function resizePainter() {
        const w = box.width * pixelRatio
        const h = box.height * pixelRatio
        const W = ScreenShareClient.framebufferWidth
        const H = ScreenShareClient.framebufferHeight
        if (W <= 0 || H <= 0) {
            painter.width = 0
            painter.height = 0
            return
        }
        if (!turned) {
            painter.width = Math.floor(Math.min(w, h * W / H))
            painter.height = Math.floor(Math.min(h, w * H / W))
        } else {
            painter.width = Math.floor(Math.min(h, w * W / H))
            painter.height = Math.floor(Math.min(w, h * H / W))
        }
    }

    onWidthChanged: resizePainter()
    onHeightChanged: resizePainter()
    onPixelRatioChanged: resizePainter()

    Text {
        anchors.centerIn: parent
        text: qsTr("Screen Share is connecting")
        font.pixelSize: Values.fontSizeParagraph
    }

    Item {
        id: box

        anchors.fill: parent
        visible: false
    }

    ScreenSharePainter {
        id: painter

        objectName: "screenSharePainter"
        anchors.centerIn: box
        screenShare: ScreenShareClient
        rotation: -ScreenShareClient.rotation
        scale: 1 / root.pixelRatio
        visible: ScreenShareClient.active
        bufferHeight: ScreenShareClient.framebufferHeight
        cursorColor: "#CCF41515"
        cursorSize: 15
    }

    Connections {
        target: ScreenShareClient
        function onFramebufferUpdated(updateRect) { painter.updateFramebuffer(updateRect) }
        function onCursorUpdated(point) { painter.moveCursor(point) }
        function onFramebufferSizeChanged() { root.resizePainter() }
        function onRotationChanged() {
            root.resizePainter()
            painter.update()
        }
    }

    // The view takes every mouse event: nothing beneath it reacts.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
    }

    Component.onCompleted: resizePainter()
}
