import QtQuick
import QtQuick.Templates as T
import ark.controls as ArkControls
import ark.tokens as ArkTokens
import common

// One entry of a menu: a check mark when checkable, the text, the shortcut and an arrow for
// a sub-menu.
T.MenuItem {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    padding: ArkTokens.Style.padding.small
    leftPadding: ArkTokens.Style.padding.medium + ArkTokens.Style.iconSize
    rightPadding: ArkTokens.Style.padding.medium + (subMenu ? ArkTokens.Style.iconSize : 0)
    hoverEnabled: true
    font.pixelSize: Values.menuFontSize

    indicator: ArkControls.Icon {
        x: ArkTokens.Style.padding.xsmall
        anchors.verticalCenter: parent.verticalCenter
        visible: control.checkable && control.checked
        source: "qrc:/ark/icons/checkmark"
        size: ArkTokens.Style.iconSize
        color: ArkTokens.Style.interaction.icon.idle
    }

    arrow: ArkControls.Icon {
        x: control.width - width - ArkTokens.Style.padding.xsmall
        anchors.verticalCenter: parent.verticalCenter
        visible: control.subMenu !== null
        source: "qrc:/ark/icons/chevron_small_right"
        size: ArkTokens.Style.iconSize
        color: ArkTokens.Style.interaction.icon.idle
    }

    contentItem: Row {
        spacing: ArkTokens.Style.spacing.medium
        Text {
            text: control.text
            font: control.font
            renderType: Values.fontRenderType
            color: control.enabled ? ArkTokens.Style.interaction.text.idle
                                   : ArkTokens.Style.interaction.text.disabled
        }
        Text {
            readonly property var shortcut: control.action ? control.action.shortcut : undefined
            visible: text !== ""
            text: shortcut === undefined ? "" : String(shortcut)
            font: control.font
            renderType: Values.fontRenderType
            color: ArkTokens.Style.idle.text.secondary
        }
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 36
        radius: ArkTokens.Style.radius.small
        color: !control.enabled ? "transparent"
             : control.down ? ArkTokens.Style.interaction.bg.active
             : control.highlighted || control.hovered ? ArkTokens.Style.interaction.bg.hover
             : "transparent"
    }
}
