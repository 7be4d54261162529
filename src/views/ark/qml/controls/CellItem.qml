import QtQuick
import QtQuick.Templates as T
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// One row of a Cell: a label, a status text and an icon.
T.Button {
    id: item

    property string status: ""
    property string iconSource: "qrc:/ark/icons/chevron_right"
    property var type: ArkTokens.Cell.secondary
    readonly property var backgroundStyle: type.background[down ? "active" : hovered ? "hover" : "idle"]

    hoverEnabled: true
    implicitWidth: 320
    implicitHeight: backgroundStyle.height
    leftPadding: backgroundStyle.horizontalPadding
    rightPadding: backgroundStyle.horizontalPadding

    background: Rectangle { color: item.backgroundStyle.fill }
    contentItem: Row {
        spacing: 8
        ArkControls.Label { anchors.verticalCenter: parent.verticalCenter; text: item.text }
        ArkControls.Caption { anchors.verticalCenter: parent.verticalCenter; text: item.status }
        ArkControls.Icon { anchors.verticalCenter: parent.verticalCenter; source: item.iconSource }
    }
}
