import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A tooltip's title and description on the notched box, pointing from `position`.
Item {
    id: pane

    property string title: ""
    property string description: ""
    property int position: Qt.BottomEdge
    property real notchOffset: 0
    readonly property var style: ArkTokens.Tooltip.primary

    implicitWidth: ArkTokens.Style.tooltipWidth
    implicitHeight: column.implicitHeight + 2 * pane.style.background.idle.verticalPadding
                    + ArkTokens.Style.notchHeight

    ArkControls.TooltipBox {
        anchors.fill: parent
        color: pane.style.background.idle.fill
        border.color: pane.style.background.idle.borderColor
        border.width: pane.style.background.idle.borderWidth
        radius: pane.style.background.idle.borderRadius
        notchLongSide: 2 * ArkTokens.Style.notchHeight
        notchShortSide: ArkTokens.Style.notchHeight
        position: pane.position
        notchOffset: pane.position === Qt.RightEdge || pane.position === Qt.TopEdge
            ? -pane.notchOffset : pane.notchOffset
        antialiasing: true
    }
    Column {
        id: column
        x: pane.style.background.idle.horizontalPadding
                + (pane.position === Qt.LeftEdge ? ArkTokens.Style.notchHeight : 0)
        y: pane.style.background.idle.verticalPadding
                + (pane.position === Qt.TopEdge ? ArkTokens.Style.notchHeight : 0)
        width: pane.width - 2 * pane.style.background.idle.horizontalPadding - ArkTokens.Style.notchHeight
        spacing: ArkTokens.Style.spacing.xsmall
        ArkControls.Label {
            width: parent.width
            visible: pane.title !== ""
            text: ArkControls.TextRules.apply(pane.title, Text.PlainText, ArkTokens.Settings.textRulesPolicy)
            color: pane.style.title.idle.fill
            type: pane.style.title.idle.typography
        }
        ArkControls.Body {
            width: parent.width
            visible: pane.description !== ""
            text: ArkControls.TextRules.apply(pane.description, Text.PlainText, ArkTokens.Settings.textRulesPolicy)
            color: pane.style.description.idle.fill
            type: pane.style.description.idle.typography
        }
    }
}
