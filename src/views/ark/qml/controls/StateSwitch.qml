import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// An icon button that steps through states, each with its own icon.
ArkControls.IconButton {
    id: control

    property var stateIcons: ["qrc:/ark/icons/placeholder"]
    property int currentState: 0

    iconSource: stateIcons.length > 0 ? stateIcons[currentState % stateIcons.length] : ""
    onClicked: currentState = (currentState + 1) % Math.max(1, stateIcons.length)
}
