import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A message at the bottom of the screen, dark (primary) or light (secondary), with an
// optional icon, progress bar and button; temporary ones hide after `timeout`.
Rectangle {
    id: bar

    property var type: ArkTokens.NotificationBar.primary
    property string message: ""
    property string iconSource: ""
    property string buttonText: ""
    property real progress: -1
    property bool persistent: true
    property int timeout: 4000

    signal buttonClicked()

    implicitWidth: 480
    implicitHeight: ArkTokens.Style.variable.controlsHeight.large
    color: bar.type.background.idle.fill
    radius: ArkTokens.Style.radius.small

    Timer {
        running: !bar.persistent && bar.visible
        interval: bar.timeout
        onTriggered: bar.visible = false
    }
    Row {
        anchors.verticalCenter: parent.verticalCenter
        x: ArkTokens.Style.padding.medium
        spacing: ArkTokens.Style.spacing.small
        ArkControls.Icon {
            anchors.verticalCenter: parent.verticalCenter
            source: bar.iconSource
            color: bar.type.content.icon.idle.fill
        }
        ArkControls.Body {
            anchors.verticalCenter: parent.verticalCenter
            text: bar.message
            color: bar.type.content.label.idle.fill
        }
    }
    ArkControls.Button {
        visible: bar.buttonText !== ""
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        type: ArkTokens.Button.tertiary_inverted
        text: bar.buttonText
        onClicked: bar.buttonClicked()
    }
    ArkControls.ProgressBar {
        visible: bar.progress >= 0
        anchors.bottom: parent.bottom
        width: parent.width
        value: bar.progress
        large: false
    }
}
