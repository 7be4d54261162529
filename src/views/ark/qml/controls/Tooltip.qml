import QtQuick
import ark.controls as ArkControls

// A tooltip shown beside `target` while it is visible.
ArkControls.TooltipPane {
    id: tooltip

    property Item target: null

    visible: false
    onVisibleChanged: if (visible && target) ArkControls.TooltipPositioner.place(tooltip, target)
}
