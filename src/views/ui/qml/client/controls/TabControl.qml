import QtQuick
import QtQuick.Templates as T
import ark.tokens as ArkTokens
import common

// Tabs from a model of titles (or of objects with a `title`); each tab takes an equal share
// of the width up to `maximumTabWidth`.
T.TabBar {
    id: control

    property var model: []
    property real maximumTabWidth: 1000

    signal tabClicked(int index)

    implicitWidth: contentWidth
    implicitHeight: 40
    spacing: 0

    contentItem: Row {
        spacing: control.spacing
        Repeater { model: control.contentModel }
    }

    background: Rectangle {
        color: ArkTokens.Style.idle.bg.secondary
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: ArkTokens.Style.dividerSize
            color: ArkTokens.Style.divider.color
        }
    }

    Repeater {
        id: repeater
        model: control.model
        T.TabButton {
            id: tab
            readonly property bool current: T.TabBar.index === control.currentIndex
            implicitWidth: Math.min(control.maximumTabWidth, control.availableWidth / Math.max(1, repeater.count))
            implicitHeight: 40
            text: typeof modelData === "object" && modelData !== null ? modelData.title : modelData
            hoverEnabled: true
            onClicked: control.tabClicked(T.TabBar.index)
            contentItem: Text {
                text: tab.text
                font.pixelSize: Values.menuFontSize
                font.bold: tab.current
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                renderType: Values.fontRenderType
                color: ArkTokens.Style.interaction.text.idle
            }
            background: Rectangle {
                color: tab.current ? ArkTokens.Style.idle.bg.primary
                     : tab.hovered ? ArkTokens.Style.interaction.bg.hover : "transparent"
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: ArkTokens.Style.borderWidth.thick
                    visible: tab.current
                    color: ArkTokens.Style.interaction.border.selected
                }
            }
        }
    }
}
