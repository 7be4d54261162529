import QtQuick
import client.controls
import ark.tokens as ArkTokens
import common

// The header of a naming step: cancel on the left, the title in the middle, done on the
// right.
Rectangle {
    id: header

    property string title: ""
    property string cancelText: qsTr("Cancel")
    property string doneText: qsTr("Done")
    property bool doneEnabled: true

    signal cancelClicked()
    signal doneClicked()

    implicitWidth: 480
    implicitHeight: Values.buttonHeight
    color: ArkTokens.Style.idle.bg.primary

    QZButton {
        anchors.left: parent.left
        anchors.leftMargin: Values.baseMargin
        anchors.verticalCenter: parent.verticalCenter
        flatButton: true
        text: header.cancelText
        onClicked: header.cancelClicked()
    }
    StyledText {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width / 2)
        text: header.title
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
    }
    QZButton {
        anchors.right: parent.right
        anchors.rightMargin: Values.baseMargin
        anchors.verticalCenter: parent.verticalCenter
        text: header.doneText
        enabled: header.doneEnabled
        onClicked: header.doneClicked()
    }
}
