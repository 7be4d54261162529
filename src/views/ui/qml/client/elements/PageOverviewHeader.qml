import QtQuick
import client.controls
import ark.tokens as ArkTokens
import common

// The header over a document's page overview: its title, the page count and a close button.
Rectangle {
    id: header

    property string title: ""
    property int pageCount: 0

    signal closeClicked()

    implicitWidth: 480
    implicitHeight: Values.buttonHeight
    color: ArkTokens.Style.idle.bg.primary

    Column {
        anchors.left: parent.left
        anchors.leftMargin: Values.contentMargin
        anchors.verticalCenter: parent.verticalCenter
        StyledText { text: header.title; font.bold: true }
        StyledText {
            text: qsTr("%n page(s)", "", header.pageCount)
            font.pixelSize: Values.fontSizeCaption
            color: ArkTokens.Style.idle.text.secondary
        }
    }
    QZIconButton {
        anchors.right: parent.right
        anchors.rightMargin: Values.baseMargin
        anchors.verticalCenter: parent.verticalCenter
        iconSource: "qrc:/ark/icons/x"
        onClicked: header.closeClicked()
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: ArkTokens.Style.dividerSize
        color: ArkTokens.Style.divider.color
    }
}
