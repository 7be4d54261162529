import QtQuick
import QtQuick.Window
import Qt.labs.settings
import "ItemInspector.js" as Logic

// Covers the window: a right click picks the item under it, which is framed, and the panel
// lists what it is. Items that carry a true `dontInspect` (this overlay and the items it is
// made of) are never picked.
Item {
    id: overlay

    property bool dontInspect: true
    property Item rootItem: parent
    property real uiScale: 0.5
    property var inspector: null
    property Item selectedItem: null
    property Item hoveredChild: null
    property var rows: []
    property bool panelVisible: false
    property point clickPosition
    readonly property bool externalAllowed: inspector ? inspector.activeRenderLoop() !== "EPRenderLoop" : false
    readonly property bool external: settings.useExternalWindow && externalAllowed
    readonly property alias panel: inlinePanel

    signal notice(string text)

    anchors.fill: parent
    z: 1000000

    LoggingCategory {
        id: inspectorLog
        name: "qz.iteminspector"
    }

    Settings {
        id: settings
        category: "simulator"
        property bool useExternalWindow: true
        property int windowX: 40
        property int windowY: 40
        property int windowWidth: 300
        property int windowHeight: 600
    }

    function closePanel() {
        panelVisible = false
        inlinePanel.editingIndex = -1
        hoveredChild = null
    }

    function pick(x, y) {
        clickPosition = Qt.point(x, y)
        selectedItem = null
        if (!rootItem)
            return
        const topmost = rootItem.children.length > 0 ? rootItem.children[rootItem.children.length - 1] : null
        let found = null
        if (topmost) {
            const point = topmost.mapFromItem(overlay, x, y)
            found = Logic.findItem(topmost, point.x, point.y)
            if (found === highlight) {
                closePanel()
                return
            }
        }
        if (!found || isPartOfOverlay(found)) {
            const point = rootItem.mapFromItem(overlay, x, y)
            found = Logic.findItem(rootItem, point.x, point.y)
        }
        if (!found || isPartOfOverlay(found)) {
            closePanel()
            return
        }
        select(found)
        inlinePanel.x = Logic.placeWithMargin(x + 20, width, inlinePanel.width)
        inlinePanel.y = Logic.placeWithMargin(y + 100, height, inlinePanel.height)
        panelVisible = true
    }

    function isPartOfOverlay(item) {
        for (let each = item; each; each = each.parent)
            if (each === overlay)
                return true
        return false
    }

    function select(item) {
        selectedItem = item
        const area = item.mapToItem(overlay, 0, 0, item.width, item.height)
        highlight.x = area.x
        highlight.y = area.y
        highlight.width = area.width
        highlight.height = area.height
        inlinePanel.editingIndex = -1
        inlinePanel.editError = ""
        rebuild()
    }

    function rebuild() {
        rows = selectedItem ? Logic.buildRows(selectedItem, inspector) : []
    }

    function rowClicked(row, button) {
        if (button === Qt.LeftButton) {
            if (row.key === "children")
                inlinePanel.childrenExpanded = externalPanel.childrenExpanded = !inlinePanel.childrenExpanded
            else if (row.key === "url")
                Qt.openUrlExternally(row.value)
            else if (row.pObject && row.pObject.parent)
                select(row.pObject)
            return
        }
        if (inspector)
            inspector.copyToClipboard(String(row.value === undefined || row.value === null ? "" : row.value))
        const name = Logic.copiedName(row, inspector)
        if (name !== "")
            notice("<b>" + name + "</b> copied")
    }

    function editText(row) {
        const text = String(row.item[row.key])
        return text === "" ? "Not an editable property" : text
    }

    function rowDoubleClicked(row, index, panel) {
        if (!Logic.isEditable(row))
            return
        const value = row.item[row.key]
        if (typeof value === "boolean") {
            row.item[row.key] = !value
            rebuild()
        } else if (typeof value === "string" || typeof value === "number" || typeof value === "object") {
            panel.editError = ""
            panel.editingIndex = index
        }
    }

    function editAccepted(row, text, panel) {
        try {
            const old = row.item[row.key]
            row.item[row.key] = typeof old === "number" ? Number(text) : text
            panel.editingIndex = -1
            panel.editError = ""
            rebuild()
        } catch (error) {
            panel.editError = error.message
        }
    }

    function askExternalWindow(wanted) {
        if (wanted && !externalAllowed) {
            console.warn(inspectorLog, "external windows are not supported in this configuration")
            notice("External windows not supported")
            return
        }
        settings.useExternalWindow = wanted
    }

    MouseArea {
        property bool dontInspect: true
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onReleased: mouse => overlay.pick(mouse.x, mouse.y)
    }

    Rectangle {
        id: highlight
        visible: overlay.selectedItem !== null
        color: "#200000ff"
        border.color: "#0000ff"
        border.width: 1
        Behavior on x { NumberAnimation { duration: 150 } }
        Behavior on y { NumberAnimation { duration: 150 } }
        Behavior on width { NumberAnimation { duration: 150 } }
        Behavior on height { NumberAnimation { duration: 150 } }
    }

    Rectangle {
        id: childBox
        property bool dontInspect: true
        readonly property rect area: overlay.hoveredChild
            ? overlay.hoveredChild.mapToItem(overlay, 0, 0, overlay.hoveredChild.width, overlay.hoveredChild.height)
            : Qt.rect(0, 0, 0, 0)
        visible: overlay.hoveredChild !== null
        x: area.x
        y: area.y
        width: area.width
        height: area.height
        color: '#00a02d'
        opacity: 0.3
    }

    PropertyWindow {
        id: inlinePanel
        overlay: overlay
        uiScale: overlay.uiScale
        width: 800 * overlay.uiScale
        height: 380 * overlay.uiScale
        visible: overlay.panelVisible && !overlay.external
        rows: overlay.rows
        onRowClicked: (row, button) => overlay.rowClicked(row, button)
        onRowDoubleClicked: (row, index) => overlay.rowDoubleClicked(row, index, inlinePanel)
        onEditAccepted: (row, text) => overlay.editAccepted(row, text, inlinePanel)
        onChildHovered: child => overlay.hoveredChild = child
        onExternalWindowAsked: external => overlay.askExternalWindow(external)
    }

    Window {
        id: externalWindow
        title: "Item Inspector"
        x: settings.windowX
        y: settings.windowY
        width: settings.windowWidth
        height: settings.windowHeight
        visible: overlay.panelVisible && overlay.external
        onXChanged: settings.windowX = x
        onYChanged: settings.windowY = y
        onWidthChanged: settings.windowWidth = width
        onHeightChanged: settings.windowHeight = height
        onClosing: overlay.closePanel()

        PropertyWindow {
            id: externalPanel
            anchors.fill: parent
            inExternalWindow: true
            overlay: overlay
            uiScale: overlay.uiScale
            rows: overlay.rows
            onRowClicked: (row, button) => overlay.rowClicked(row, button)
            onRowDoubleClicked: (row, index) => overlay.rowDoubleClicked(row, index, externalPanel)
            onEditAccepted: (row, text) => overlay.editAccepted(row, text, externalPanel)
            onChildHovered: child => overlay.hoveredChild = child
            onExternalWindowAsked: external => overlay.askExternalWindow(external)
        }
    }
}
