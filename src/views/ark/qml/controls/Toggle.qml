import QtQuick
import QtQuick.Templates as T
import ark.tokens as ArkTokens

// An on/off switch with the design system's handle.
T.Switch {
    id: control

    readonly property string side: checked ? "on" : "off"

    implicitWidth: ArkTokens.Toggle.primary.track[side].width
    implicitHeight: ArkTokens.Toggle.primary.track[side].height

    indicator: Rectangle {
        width: control.width
        height: control.height
        radius: height / 2
        color: ArkTokens.Toggle.primary.track[control.side].fill
        opacity: control.enabled ? 1 : 0.4
        Image {
            width: ArkTokens.Toggle.primary.handle[control.side].sizing
            height: width
            x: control.checked ? parent.width - width - 2 : 2
            anchors.verticalCenter: parent.verticalCenter
            source: control.checked ? "qrc:/ark/toggle/handle_checkmark" : "qrc:/ark/toggle/handle"
            sourceSize: Qt.size(width, height)
        }
    }
}
