import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// An input with an optional icon on the left, an underline and controls on the right.
Item {
    id: field

    property alias text: input.text
    property string placeholderText: ""
    property string iconSource: ""
    default property alias rightControls: controls.data

    implicitWidth: 320
    implicitHeight: ArkTokens.Style.variable.controlsHeight.small

    ArkControls.Icon {
        id: icon
        anchors.verticalCenter: parent.verticalCenter
        source: field.iconSource
    }
    ArkControls.TextInput {
        id: input
        anchors.left: icon.visible ? icon.right : parent.left
        anchors.leftMargin: icon.visible ? ArkTokens.Style.spacing.small : 0
        anchors.right: controls.left
        anchors.verticalCenter: parent.verticalCenter
    }
    ArkControls.Body {
        anchors.fill: input
        visible: input.text === "" && field.placeholderText !== ""
        text: field.placeholderText
        color: ArkTokens.Style.idle.text.secondary
        verticalAlignment: Text.AlignVCenter
    }
    Row {
        id: controls
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: ArkTokens.Style.underlineSize
        color: input.activeFocus ? ArkTokens.Style.focus.inFocus : ArkTokens.Style.idle.border.secondary
    }
}
