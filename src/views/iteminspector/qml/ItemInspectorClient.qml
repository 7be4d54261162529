import QtQuick
import QtQuick.Window

// The item inspector of a window: `shortcut` switches the overlay on and off,
// "ctrl+shift+d" the box over the active-focus item. Both lie over the window's content.
Item {
    id: client

    property string shortcut: ""
    property var inspector: typeof itemInspector !== "undefined" ? itemInspector : null
    readonly property Item windowContent: Window.window ? Window.window.contentItem : null
    property Item overlay: null
    property Item focusOverlay: null
    property Item noticeBox: null

    function showNotice(text) {
        if (noticeBox)
            noticeBox.show(text)
    }

    function toggle() {
        if (!overlay)
            return
        overlay.closePanel()
        overlay.enabled = !overlay.enabled
        overlay.visible = overlay.enabled
        showNotice("Item inspector " + (overlay.enabled ? "enabled" : "disabled"))
    }

    function createLayers() {
        if (overlay || !windowContent)
            return
        overlay = overlayComponent.createObject(windowContent, {
            rootItem: windowContent, uiScale: 0.5, enabled: false, visible: false, inspector: inspector })
        focusOverlay = focusComponent.createObject(windowContent, { inspector: inspector })
        noticeBox = noticeComponent.createObject(windowContent)
        overlay.notice.connect(showNotice)
        focusOverlay.notice.connect(showNotice)
    }

    onWindowContentChanged: createLayers()
    Component.onCompleted: createLayers()
    Component.onDestruction: {
        for (const layer of [overlay, focusOverlay, noticeBox])
            if (layer)
                layer.destroy()
    }

    Shortcut {
        sequence: client.shortcut
        enabled: client.shortcut !== ""
        context: Qt.ApplicationShortcut
        onActivated: client.toggle()
    }
    Shortcut {
        sequence: "ctrl+shift+d"
        context: Qt.ApplicationShortcut
        onActivated: if (client.focusOverlay) client.focusOverlay.toggle()
    }

    Component {
        id: overlayComponent
        ItemInspectorOverlay {}
    }
    Component {
        id: focusComponent
        FocusItemOverlay {}
    }
    Component {
        id: noticeComponent
        Rectangle {
            property bool dontInspect: true
            function show(text) {
                label.text = text
                visible = true
                hideTimer.restart()
            }
            anchors.horizontalCenter: parent.horizontalCenter
            y: 20
            z: 1000002
            visible: false
            width: label.implicitWidth + 24
            height: label.implicitHeight + 12
            radius: 4
            color: "#e0202020"
            Text {
                id: label
                property bool dontInspect: true
                anchors.centerIn: parent
                color: "white"
                font.pixelSize: 14
                textFormat: Text.StyledText
            }
            // Notices stay for two seconds.
            Timer {
                id: hideTimer
                interval: 2000
                onTriggered: parent.visible = false
            }
        }
    }
}
