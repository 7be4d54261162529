import QtQuick

// The rows that describe the inspected item, with the hint of what a click does. It shows
// inside the overlay, or alone in a separate window; the overlay decides what a click means.
Rectangle {
    id: panel

    property bool dontInspect: true
    property var overlay: null
    property var rows: []
    property bool inExternalWindow: false
    property bool childrenExpanded: false
    property real uiScale: 0.5
    property int editingIndex: -1
    property string editError: ""
    readonly property real fontSize: 24 * uiScale

    signal rowClicked(var row, int button)
    signal rowDoubleClicked(var row, int index)
    signal childHovered(var child)
    signal editAccepted(var row, string text)
    signal externalWindowAsked(bool external)

    color: "#f0ffffff"
    border.color: "#808080"
    border.width: 1
    clip: true

    // The rows shown: the children row expands into one row a child.
    readonly property var shownRows: {
        const shown = []
        for (let i = 0; i < rows.length; ++i) {
            shown.push(rows[i])
            if (rows[i].key === "children" && childrenExpanded)
                for (let j = 0; j < rows[i].value.length; ++j)
                    shown.push(rows[i].value[j])
        }
        return shown
    }

    Text {
        id: hint
        property bool dontInspect: true
        x: 6
        y: 4
        text: "doubleclick to edit, right click to copy"
        font.pixelSize: panel.fontSize * 0.8
        font.italic: true
        color: "#606060"
    }
    Text {
        property bool dontInspect: true
        anchors.right: parent.right
        anchors.rightMargin: 6
        y: 4
        text: "<u>" + (panel.inExternalWindow ? "inline" : "window") + "</u>"
        font.pixelSize: panel.fontSize * 0.8
        color: "#0366d6"
        MouseArea {
            property bool dontInspect: true
            anchors.fill: parent
            onClicked: panel.externalWindowAsked(!panel.inExternalWindow)
        }
    }

    ListView {
        id: list
        property bool dontInspect: true
        anchors.fill: parent
        anchors.topMargin: hint.height + 8
        anchors.margins: 4
        clip: true
        model: panel.shownRows
        boundsBehavior: Flickable.StopAtBounds
        delegate: Item {
            id: rowItem
            property bool dontInspect: true
            readonly property var row: modelData
            readonly property bool editing: index === panel.editingIndex
            width: ListView.view.width
            height: Math.max(rowText.implicitHeight, editor.visible ? editor.implicitHeight : 0) + 4

            Text {
                id: rowText
                property bool dontInspect: true
                x: rowItem.row.key === "child" ? panel.fontSize : 0
                width: parent.width - x
                visible: !rowItem.editing
                text: rowItem.row.text
                textFormat: Text.RichText
                font.pixelSize: panel.fontSize
                elide: Text.ElideRight
                opacity: rowItem.row.isHidden ? 0.5 : 1
            }
            Rectangle {
                property bool dontInspect: true
                visible: rowItem.editing
                anchors.fill: parent
                color: "white"
                border.color: "#0366d6"
                TextInput {
                    id: editor
                    property bool dontInspect: true
                    anchors.fill: parent
                    anchors.margins: 2
                    font.pixelSize: panel.fontSize
                    visible: rowItem.editing
                    onVisibleChanged: if (visible) { text = panel.overlay ? panel.overlay.editText(rowItem.row) : ""; forceActiveFocus(); selectAll() }
                    onAccepted: panel.editAccepted(rowItem.row, text)
                    Keys.onEscapePressed: panel.editingIndex = -1
                }
            }
            MouseArea {
                property bool dontInspect: true
                anchors.fill: parent
                enabled: !rowItem.editing
                acceptedButtons: Qt.AllButtons
                hoverEnabled: true
                onClicked: mouse => panel.rowClicked(rowItem.row, mouse.button)
                onDoubleClicked: mouse => { if (mouse.button === Qt.LeftButton) panel.rowDoubleClicked(rowItem.row, index) }
                onContainsMouseChanged: if (rowItem.row.key === "child") panel.childHovered(containsMouse ? rowItem.row.pObject : null)
            }
        }
    }

    Text {
        property bool dontInspect: true
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.margins: 6
        visible: panel.editError !== ""
        text: panel.editError
        color: "#c00000"
        font.pixelSize: panel.fontSize * 0.8
    }
}
