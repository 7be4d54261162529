import QtQuick
import ark.tokens as ArkTokens

// The background of the desktop's classic buttons: its colours follow the state of `control`.
Rectangle {
    id: background

    property Item control: parent
    property bool flat: false
    readonly property bool down: control && control.down === true
    readonly property bool hovered: control && control.hovered === true
    readonly property bool controlEnabled: !control || control.enabled

    implicitWidth: 120
    implicitHeight: 40
    radius: ArkTokens.Style.radius.small
    color: {
        if (!controlEnabled)
            return ArkTokens.Style.interaction.bg.disabled
        if (down)
            return ArkTokens.Style.interaction.bg.active
        if (hovered)
            return ArkTokens.Style.interaction.bg.hover
        return flat ? "transparent" : ArkTokens.Style.idle.bg.secondary
    }
    border.width: flat ? 0 : ArkTokens.Style.borderWidth.idle
    border.color: controlEnabled ? ArkTokens.Style.interaction.border.idle
                                 : ArkTokens.Style.interaction.border.disabled
}
