import QtQuick
import QtQuick.Templates as T
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A checkable row with a check mark at its end.
T.Button {
    id: item

    property var type: ArkTokens.Cell.secondary
    readonly property var backgroundStyle: type.background[down ? "active" : checked ? "selected" : hovered ? "hover" : "idle"]

    checkable: true
    hoverEnabled: true
    implicitWidth: 320
    implicitHeight: backgroundStyle.height
    leftPadding: backgroundStyle.horizontalPadding
    rightPadding: backgroundStyle.horizontalPadding

    background: Rectangle { color: item.backgroundStyle.fill }
    contentItem: Item {
        ArkControls.Label {
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
        }
        ArkControls.Icon {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            source: item.checked ? "qrc:/ark/icons/checkmark" : ""
        }
    }
}
