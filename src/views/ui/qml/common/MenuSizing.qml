pragma Singleton
import QtQuick

// Menus as wide as their longest entry, so that no translation longer than the English is
// cut short.
QtObject {
    // The widest implicit width among the items shown, for a menu's or a column's content
    // width.
    function widestItem(items) {
        let widest = 0
        for (let i = 0; i < items.length; ++i) {
            const item = items[i]
            if (item && item.visible)
                widest = Math.max(widest, item.implicitWidth)
        }
        return widest
    }
    // The items of a Menu, which lists them through itemAt.
    function menuItems(menu) {
        const items = []
        for (let i = 0; i < menu.count; ++i)
            items.push(menu.itemAt(i))
        return items
    }
}
