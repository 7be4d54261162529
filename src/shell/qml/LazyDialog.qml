import QtQuick

// A dialog made the first time it is asked for, so that the window's first frame does not
// wait for dialogs it does not show. `dialog()` makes it when need be and returns it.
QtObject {
    // What the dialog is made of: a component, or the file that holds it, which is then read
    // only when the dialog is first asked for, its types with it.
    property Component dialogComponent: null
    property url source
    // The item it is made in: the window's content item, where a dialog declared in the
    // window would stand.
    required property Item host
    // The dialog once made, else null.
    property QtObject item: null
    readonly property bool visible: item !== null && item.visible

    function dialog() {
        if (item === null) {
            const component = dialogComponent !== null ? dialogComponent
                                                       : Qt.createComponent(source)
            item = component.createObject(host)
        }
        return item
    }
}
