import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A toolbar button with an optional indicator of a foldout.
ArkControls.ButtonBase {
    id: button

    property bool showIndicator: false

    type: ArkTokens.Toolbar.tertiary
    iconSource: "qrc:/ark/icons/placeholder"
    checkable: true

    Rectangle {
        visible: button.showIndicator
        width: ArkTokens.Style.indicatorSize
        height: width
        radius: width / 2
        color: button.iconStyle.fill
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 4
    }
}
