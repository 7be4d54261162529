import QtQuick
import QtQuick.Templates as T
import ark.tokens as ArkTokens
import common

// A one-line text field with an underline that darkens while it has the focus.
T.TextField {
    id: control

    implicitWidth: Math.max(200, placeholder.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(40, contentHeight + topPadding + bottomPadding)
    padding: ArkTokens.Style.padding.small
    font.pixelSize: Values.fontSizeParagraph
    color: ArkTokens.Style.idle.text.primary
    selectionColor: ArkTokens.Style.interaction.bg.selected_alt
    selectedTextColor: ArkTokens.Style.idle.text.primary
    placeholderTextColor: ArkTokens.Style.idle.text.secondary
    verticalAlignment: TextInput.AlignVCenter
    renderType: Values.fontRenderType

    Text {
        id: placeholder
        x: control.leftPadding
        y: control.topPadding
        width: control.width - control.leftPadding - control.rightPadding
        height: control.height - control.topPadding - control.bottomPadding
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        elide: Text.ElideRight
        visible: !control.length && !control.preeditText
    }

    background: Item {
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: control.activeFocus ? ArkTokens.Style.borderWidth.thick : ArkTokens.Style.underlineSize
            color: control.activeFocus ? ArkTokens.Style.interaction.border.active
                                       : ArkTokens.Style.idle.border.secondary
        }
    }
}
