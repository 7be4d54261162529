import QtQuick
import ark.tokens as ArkTokens
import common

// The tags under a thumbnail: the first `maximumTags`, then "+" and how many more.
Row {
    id: thumbnailTags

    property var tags: []
    property int maximumTags: 3
    readonly property var shownTags: (tags || []).slice(0, maximumTags)
    readonly property int hiddenCount: Math.max(0, (tags || []).length - maximumTags)

    spacing: ArkTokens.Style.spacing.xsmall

    Repeater {
        model: thumbnailTags.shownTags
        TagPill {
            text: modelData
            maximumWidth: thumbnailTags.width > 0 ? thumbnailTags.width / 2 : 160
            implicitHeight: Values.tagPillHeight * 0.7
        }
    }
    TagPillCaption {
        height: Values.tagPillHeight * 0.7
        visible: thumbnailTags.hiddenCount > 0
        text: "+" + thumbnailTags.hiddenCount
        color: ArkTokens.Style.idle.text.secondary
    }
}
