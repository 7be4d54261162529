import QtQuick
import QtQuick.Templates as T
import ark.tokens as ArkTokens
import common

// A pop-up of tags to pick from, at most `maximumTags` of them; a click toggles a tag in
// `selectedTags`.
T.Popup {
    id: popup

    property var tags: []
    property var selectedTags: []
    property int maximumTags: 35
    readonly property var shownTags: (tags || []).slice(0, maximumTags)

    signal tagToggled(string tag, bool selected)

    function toggle(tag) {
        const index = selectedTags.indexOf(tag)
        const next = selectedTags.slice()
        if (index >= 0)
            next.splice(index, 1)
        else
            next.push(tag)
        selectedTags = next
        tagToggled(tag, index < 0)
    }

    implicitWidth: 420
    implicitHeight: flow.implicitHeight + topPadding + bottomPadding
    padding: ArkTokens.Style.padding.medium

    contentItem: Flow {
        id: flow
        spacing: ArkTokens.Style.spacing.small
        Repeater {
            model: popup.shownTags
            TagPill {
                text: modelData
                selected: popup.selectedTags.indexOf(modelData) >= 0
                onClicked: popup.toggle(modelData)
            }
        }
    }

    background: Rectangle {
        radius: ArkTokens.Style.radius.medium
        color: ArkTokens.Style.idle.bg.overlay
        border.width: ArkTokens.Style.borderWidth.idle
        border.color: ArkTokens.Style.idle.border.primary
    }
}
