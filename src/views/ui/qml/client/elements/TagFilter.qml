import QtQuick
import ark.tokens as ArkTokens
import common

// The library's filter by tags: a flow of pills, at most `maximumTags` of them. Changes of
// the tags are taken after `updateDelay`, so that a burst of changes (a sync, a multiple
// selection) lays the flow out once.
Flow {
    id: filter

    property var tags: []
    property var selectedTags: []
    property int maximumTags: 50
    property int updateDelay: 100
    property var shownTags: []

    signal tagClicked(string tag)

    spacing: ArkTokens.Style.spacing.small

    function applyTags() {
        shownTags = (tags || []).slice(0, maximumTags)
    }

    onTagsChanged: updateTimer.restart()
    onMaximumTagsChanged: updateTimer.restart()
    Component.onCompleted: applyTags()

    Timer {
        id: updateTimer
        interval: filter.updateDelay
        onTriggered: filter.applyTags()
    }

    Repeater {
        model: filter.shownTags
        TagPill {
            text: modelData
            selected: filter.selectedTags.indexOf(modelData) >= 0
            onClicked: filter.tagClicked(modelData)
        }
    }
}
