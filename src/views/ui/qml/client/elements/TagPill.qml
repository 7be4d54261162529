import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens
import common

// One tag as a pill: selected (dark), partially selected (a tag some of the selected files
// carry: framed with a dash mark) or being edited (an underline and a close mark).
Rectangle {
    id: pill

    property string text: ""
    property bool selected: false
    property bool partiallySelected: false
    property bool editing: false
    property real maximumWidth: 400
    readonly property bool pressed: mouseArea.pressed

    signal clicked()
    signal pressAndHold()

    implicitHeight: Values.tagPillHeight
    implicitWidth: Math.min(maximumWidth, row.implicitWidth + 2 * ArkTokens.Style.padding.medium)
    radius: height / 2
    color: selected ? ArkTokens.Style.idle.bg.primary_inv
         : mouseArea.pressed ? ArkTokens.Style.interaction.bg.active
         : mouseArea.containsMouse ? ArkTokens.Style.interaction.bg.hover
         : ArkTokens.Style.idle.bg.primary
    border.width: selected ? 0 : ArkTokens.Style.borderWidth.idle
    border.color: partiallySelected ? ArkTokens.Style.interaction.border.idle
                                    : ArkTokens.Style.idle.border.secondary

    Row {
        id: row
        anchors.centerIn: parent
        spacing: ArkTokens.Style.spacing.xsmall
        ArkControls.Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: pill.partiallySelected && !pill.selected
            source: "qrc:/ark/icons/checkbox_indeterminate"
            size: ArkTokens.Style.sizing.small
            color: ArkTokens.Style.idle.text.primary
        }
        TagPillCaption {
            id: caption
            anchors.verticalCenter: parent.verticalCenter
            // Only a caption too long for the widest pill is cut.
            width: Math.min(implicitWidth, pill.maximumWidth - 2 * ArkTokens.Style.padding.medium
                            - (pill.editing || pill.partiallySelected ? ArkTokens.Style.sizing.small + row.spacing : 0))
            text: pill.text
            font.underline: pill.editing
            color: pill.selected ? ArkTokens.Style.idle.text.primary_inv : ArkTokens.Style.idle.text.primary
        }
        ArkControls.Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: pill.editing
            source: "qrc:/ark/icons/x_small"
            size: ArkTokens.Style.sizing.small
            color: caption.color
        }
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: pill.clicked()
        onPressAndHold: pill.pressAndHold()
    }
}
