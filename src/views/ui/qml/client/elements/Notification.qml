import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A dark box with an icon and a message.
Rectangle {
    id: notification

    property string iconSource: "qrc:/ark/icons/information_circle"
    property string message: ""
    // The height of the icon and message line; what a notification adds goes below it.
    property real lineHeight: 48

    implicitWidth: row.implicitWidth + 2 * ArkTokens.Style.padding.medium
    implicitHeight: Math.max(lineHeight, row.implicitHeight + 2 * ArkTokens.Style.padding.small)
    radius: ArkTokens.Style.radius.small
    color: ArkTokens.Style.idle.bg.primary_inv

    Row {
        id: row
        anchors.horizontalCenter: parent.horizontalCenter
        y: (notification.lineHeight - height) / 2
        spacing: ArkTokens.Style.spacing.small
        ArkControls.Icon {
            anchors.verticalCenter: parent.verticalCenter
            source: notification.iconSource
            size: ArkTokens.Style.iconSize
            color: ArkTokens.Style.idle.text.primary_inv
        }
        StyledText {
            anchors.verticalCenter: parent.verticalCenter
            text: notification.message
            color: ArkTokens.Style.idle.text.primary_inv
        }
    }
}
