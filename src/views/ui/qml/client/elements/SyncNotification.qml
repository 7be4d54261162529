import QtQuick
import client.controls
import ark.tokens as ArkTokens

// "Syncing" while a sync runs, with its progress when known (`progress` below 0 hides the
// bar), and the completion text after it.
Notification {
    id: notification

    property bool syncing: true
    property string syncingText: qsTr("Syncing...")
    property string completeText: qsTr("Sync complete")
    property real progress: -1

    iconSource: syncing ? "qrc:/ark/icons/cloud_upload" : "qrc:/ark/icons/cloud_synced"
    message: syncing ? syncingText : completeText
    implicitHeight: lineHeight + (bar.visible ? bar.height + ArkTokens.Style.padding.small : 0)

    QZProgressBar {
        id: bar
        anchors.bottom: parent.bottom
        anchors.bottomMargin: ArkTokens.Style.padding.small
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 2 * ArkTokens.Style.padding.medium
        visible: notification.syncing && notification.progress >= 0
        value: Math.max(0, notification.progress)
        trackColor: ArkTokens.Style.idle.bg.tertiary_inv
        fillColor: ArkTokens.Style.idle.text.primary_inv
    }
}
