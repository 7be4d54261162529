import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A bar of actions with an optional centred title.
Rectangle {
    id: bar

    property string title: ""
    default property alias content: row.data

    implicitWidth: 480
    implicitHeight: ArkTokens.Style.variable.controlsHeight.large
    color: ArkTokens.Style.idle.bg.primary

    Row {
        id: row
        anchors.fill: parent
        anchors.leftMargin: ArkTokens.Style.variable.actionBar.horizontalPadding
        spacing: ArkTokens.Style.spacing.small
    }
    ArkControls.Title {
        anchors.centerIn: parent
        text: bar.title
        visible: bar.title !== ""
    }
}
