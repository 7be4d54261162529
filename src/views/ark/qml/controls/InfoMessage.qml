import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// An icon beside an informative text.
Row {
    property string text: ""
    property string iconSource: "qrc:/ark/icons/information_circle"

    spacing: ArkTokens.Style.spacing.small

    ArkControls.Icon { source: parent.iconSource }
    ArkControls.Body { text: parent.text; width: 320 }
}
