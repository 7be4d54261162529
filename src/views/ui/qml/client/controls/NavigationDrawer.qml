import QtQuick
import QtQuick.Templates as T
import ark.tokens as ArkTokens

// A drawer that slides in from `edge`; with `allowPullFromSide` it can also be dragged out
// from that edge. `progress` runs from 0 (closed) to 1 (open).
T.Drawer {
    id: control

    property bool allowPullFromSide: true
    readonly property real progress: position

    edge: Qt.LeftEdge
    dragMargin: allowPullFromSide ? Qt.styleHints.startDragDistance : 0
    implicitWidth: 320
    implicitHeight: parent ? parent.height : 0
    topPadding: 0
    bottomPadding: 0

    background: Rectangle {
        color: ArkTokens.Style.idle.bg.primary
        Rectangle {
            readonly property bool horizontal: control.edge === Qt.LeftEdge || control.edge === Qt.RightEdge
            width: horizontal ? ArkTokens.Style.dividerSize : parent.width
            height: horizontal ? parent.height : ArkTokens.Style.dividerSize
            x: control.edge === Qt.LeftEdge ? parent.width - width : 0
            y: control.edge === Qt.TopEdge ? parent.height - height : 0
            color: ArkTokens.Style.divider.color
        }
    }

    T.Overlay.modal: Rectangle {
        color: "#40000000"
    }
}
