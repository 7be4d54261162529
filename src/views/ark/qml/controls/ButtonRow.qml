import QtQuick
import ark.tokens as ArkTokens

// Buttons of equal width side by side.
Row {
    id: row

    spacing: ArkTokens.Style.spacing.small
    onWidthChanged: layoutChildren()
    onChildrenChanged: layoutChildren()

    function layoutChildren() {
        const count = children.length
        if (count === 0 || width <= 0)
            return
        const each = (width - spacing * (count - 1)) / count
        for (let i = 0; i < count; ++i)
            children[i].width = each
    }
}
