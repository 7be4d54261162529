import QtQuick
import client.controls
import ark.tokens as ArkTokens
import common

// The progress of a running import: how many files, and one line per import of the model
// (roles `name` and `progress`, from 0 to 1).
Rectangle {
    id: importProgress

    property int count: 0
    property var model: null

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 2 * ArkTokens.Style.padding.medium
    radius: ArkTokens.Style.radius.small
    color: ArkTokens.Style.idle.bg.primary
    border.width: ArkTokens.Style.borderWidth.idle
    border.color: ArkTokens.Style.idle.border.primary

    Column {
        id: column
        x: ArkTokens.Style.padding.medium
        y: ArkTokens.Style.padding.medium
        width: parent.width - 2 * x
        spacing: ArkTokens.Style.spacing.small
        StyledText {
            width: parent.width
            text: qsTr("Importing %n file(s)", "", importProgress.count)
            font.bold: true
        }
        Repeater {
            model: importProgress.model
            Column {
                width: column.width
                spacing: ArkTokens.Style.spacing.xsmall
                StyledText {
                    width: parent.width
                    text: model.name !== undefined ? model.name : ""
                    font.pixelSize: Values.fontSizeCaption
                }
                QZProgressBar {
                    width: parent.width
                    value: model.progress !== undefined ? model.progress : 0
                }
            }
        }
    }
}
