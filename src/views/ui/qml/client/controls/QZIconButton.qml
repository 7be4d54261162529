import QtQuick
import QtQuick.Templates as T
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A square button showing one design-system icon.
T.Button {
    id: control

    property string iconSource: "qrc:/ark/icons/placeholder"
    property int iconSize: ArkTokens.Style.iconSize

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    padding: ArkTokens.Style.padding.small
    hoverEnabled: true

    contentItem: Item {
        implicitWidth: control.iconSize
        implicitHeight: control.iconSize
        ArkControls.Icon {
            anchors.centerIn: parent
            source: control.iconSource
            size: control.iconSize
            color: control.enabled ? ArkTokens.Style.interaction.icon.idle
                                   : ArkTokens.Style.interaction.icon.disabled
        }
    }

    background: ButtonBackground {
        implicitWidth: 40
        control: control
        flat: true
    }
}
