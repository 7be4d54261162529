import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// A full-screen page with a dialog box scaled to the orientation and up to three buttons.
Rectangle {
    id: page

    property string title: ""
    property string description: ""
    property string illustration: ""
    property var buttons: []

    signal buttonClicked(int index)

    implicitWidth: 640
    implicitHeight: 480
    color: ArkTokens.Style.idle.bg.secondary

    ArkControls.Card {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * ArkTokens.Style.padding.large,
                        ArkTokens.Settings.landscape ? 720 : 560)
        height: Math.min(parent.height - 2 * ArkTokens.Style.padding.large, column.implicitHeight + 48)

        Column {
            id: column
            width: parent.width
            spacing: ArkTokens.Style.spacing.medium
            ArkControls.Illustration { anchors.horizontalCenter: parent.horizontalCenter; source: page.illustration }
            ArkControls.Title { width: parent.width; text: page.title; horizontalAlignment: Text.AlignHCenter }
            ArkControls.Body { width: parent.width; text: page.description; horizontalAlignment: Text.AlignHCenter }
            ArkControls.ButtonRow {
                width: parent.width
                Repeater {
                    model: page.buttons.slice(0, 3)
                    delegate: ArkControls.Button {
                        required property int index
                        required property string modelData
                        text: modelData
                        onClicked: page.buttonClicked(index)
                    }
                }
            }
        }
    }
}
