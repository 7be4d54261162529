import QtQuick
import QtQuick.Templates as T
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// The base of every button: draws background, icon and label from the token variant `type`
// in the state picked from pressed, hovered, selected, disabled or idle.
T.Button {
    id: control

    enum Size { Small, Medium, Large }
    enum ButtonState { Active = 1, Disabled = 2, Selected = 4, Hover = 8, Idle = 16 }

    property var type: ArkTokens.Button.primary
    property int buttonSize: ButtonBase.Size.Small
    property int horizontalAlignment: Qt.AlignHCenter
    property string iconSource: ""
    property bool selected: checked
    property bool transparent: false
    property bool showFocus: visualFocus
    // The states the button may take; a paper display shows only the idle one.
    readonly property int buttonStates: ArkTokens.Style.variable.isPaper
        ? ButtonBase.ButtonState.Idle
        : (ButtonBase.ButtonState.Active | ButtonBase.ButtonState.Disabled
           | ButtonBase.ButtonState.Selected | ButtonBase.ButtonState.Hover
           | ButtonBase.ButtonState.Idle)
    readonly property string tokenState: {
        if (!enabled && (buttonStates & ButtonBase.ButtonState.Disabled))
            return "disabled"
        if (pressed && (buttonStates & ButtonBase.ButtonState.Active))
            return "active"
        if (selected && (buttonStates & ButtonBase.ButtonState.Selected))
            return "selected"
        if (hovered && (buttonStates & ButtonBase.ButtonState.Hover))
            return "hover"
        return "idle"
    }
    readonly property var backgroundStyle: type.background[tokenState]
    readonly property var iconStyle: type.content.icon[tokenState]
    readonly property var labelStyle: type.content.label[tokenState]
    readonly property int textPosition: iconSource !== "" && text !== "" ? Qt.AlignRight : 0

    hoverEnabled: true
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: backgroundStyle.horizontalPadding
    rightPadding: backgroundStyle.horizontalPadding
    topPadding: backgroundStyle.verticalPadding
    bottomPadding: backgroundStyle.verticalPadding

    contentItem: IconLabel {
        iconSource: control.iconSource
        text: control.text
        iconStyle: control.iconStyle
        labelStyle: control.labelStyle
        spacing: control.backgroundStyle.spacing
        alignment: control.horizontalAlignment
    }

    background: Rectangle {
        implicitHeight: control.backgroundStyle.height
        implicitWidth: control.backgroundStyle.height
        radius: Math.min(control.backgroundStyle.borderRadius, height / 2)
        color: control.transparent ? "transparent" : control.backgroundStyle.fill
        border.width: control.backgroundStyle.borderWidth
        border.color: control.backgroundStyle.borderColor

        FocusFrame {
            anchors.fill: parent
            visible: control.showFocus
            radius: parent.radius + 4
        }
    }
}
