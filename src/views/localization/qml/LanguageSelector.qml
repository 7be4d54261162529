import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens

// The offered languages, one checkable row each; choosing a row activates its language.
ListView {
    id: root

    required property var languageSettings

    interactive: false
    height: contentHeight
    implicitHeight: contentHeight
    model: root.languageSettings ? root.languageSettings.availableLanguageCodes : []

    delegate: ArkControls.SelectableItem {
        required property string modelData

        width: ListView.view.width
        type: ArkTokens.Cell.secondary
        text: root.languageSettings.getLanguageDisplayName(modelData)
        checked: root.languageSettings.languageCode === modelData
        autoExclusive: true
        onClicked: root.languageSettings.languageCode = modelData
    }
}
