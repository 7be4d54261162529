import QtQuick
import QtQuick.Templates as T
import ark.tokens as ArkTokens
import common

// The window's row of menus.
T.MenuBar {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(Values.menuBarHeight, implicitContentHeight + topPadding + bottomPadding)

    delegate: T.MenuBarItem {
        id: item
        implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
        implicitHeight: Values.menuBarHeight
        padding: ArkTokens.Style.padding.small
        hoverEnabled: true
        contentItem: Text {
            text: item.text
            font.pixelSize: Values.menuFontSize
            verticalAlignment: Text.AlignVCenter
            renderType: Values.fontRenderType
            color: ArkTokens.Style.interaction.text.idle
        }
        background: Rectangle {
            color: item.down || item.highlighted ? ArkTokens.Style.interaction.bg.hover : "transparent"
        }
    }

    contentItem: Row {
        spacing: control.spacing
        Repeater { model: control.contentModel }
    }

    background: Rectangle {
        implicitHeight: Values.menuBarHeight
        color: ArkTokens.Style.idle.bg.primary
    }
}
