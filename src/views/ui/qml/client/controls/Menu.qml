import QtQuick
import QtQuick.Templates as T
import ark.tokens as ArkTokens
import common

// A pop-up menu that fades in and out over 120 ms.
T.Menu {
    id: control

    readonly property int fadeDuration: 120

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    padding: ArkTokens.Style.padding.xsmall
    margins: 0
    overlap: 1
    font.pixelSize: Values.menuFontSize
    // As wide as its longest entry, in every language.
    contentWidth: MenuSizing.widestItem(MenuSizing.menuItems(control))

    delegate: MenuItem {}

    contentItem: ListView {
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: Window.window ? contentHeight + control.topPadding + control.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: control.currentIndex
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 40
        radius: Values.useRoundedMenus ? ArkTokens.Style.radius.medium : 0
        color: ArkTokens.Style.idle.bg.overlay
        border.width: ArkTokens.Style.borderWidth.idle
        border.color: ArkTokens.Style.idle.border.primary
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: control.fadeDuration }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: control.fadeDuration }
    }
}
