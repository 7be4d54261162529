import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A design-system icon drawn recoloured by the icon provider.
Item {
    id: root

    property string source: ""
    property int size: -1
    property color color: ArkTokens.Style.idle.text.primary
    property bool antialiasing: true
    property var style: ({ sizing: root.size, borderColor: root.color, fill: root.color })

    readonly property var info: ArkControls.ArkImageDataProvider.resolveImageInfo(
        root.source,
        !root.antialiasing && ArkTokens.Style.variable.isPaper,
        root.style.borderColor !== undefined ? root.style.borderColor : root.style.fill,
        root.style.fill !== undefined ? root.style.fill : root.style.borderColor)
    readonly property int sizing: root.style.sizing !== undefined && root.style.sizing >= 0
        ? root.style.sizing : root.info.size.width

    visible: root.source !== ""
    implicitWidth: root.sizing
    implicitHeight: root.style.sizing !== undefined && root.style.sizing >= 0
        ? root.style.sizing : root.info.size.height

    Image {
        anchors.fill: parent
        source: root.info.source
        sourceSize: Qt.size(Math.max(1, root.width), Math.max(1, root.height))
        smooth: root.antialiasing
        fillMode: Image.PreserveAspectFit
    }
}
