import QtQuick
import QtQuick.Controls
import client.navigator

// One element of the breadcrumbs: its text, then a chevron except after the last one.
Row {
    id: pathItem

    property string text: ""
    property bool first: false
    property bool last: false
    property var targetId: ""

    signal activated(var id)

    objectName: "pathItem:" + text
    spacing: NavigatorValues.baseMargin

    Label {
        id: label
        anchors.verticalCenter: parent.verticalCenter
        text: pathItem.text
        elide: Text.ElideMiddle
        font.pixelSize: pathItem.first ? NavigatorValues.fontSizeTitle : NavigatorValues.fontSizeLarge
        font.bold: pathItem.first
        MouseArea {
            anchors.fill: parent
            enabled: !pathItem.last
            onClicked: pathItem.activated(pathItem.targetId)
        }
        ToolTip.visible: truncated && hover.hovered
        ToolTip.text: pathItem.text
        HoverHandler { id: hover }
    }
    Label {
        anchors.verticalCenter: parent.verticalCenter
        visible: !pathItem.last
        text: "\u203a"
        font.pixelSize: NavigatorValues.fontSizeTitle
    }
}
