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
        // One language of several, told as a choice of one.
        readonly property int toldRole: Accessible.RadioButton
        onClicked: root.languageSettings.languageCode = modelData
    }
}
