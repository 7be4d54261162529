import QtQuick

// The window's routes: a view asks for a window by its route and the values it needs, and
// the navigator opens it over the window. It knows the windows that the views open
// ("tags/window/all-tags"); a route it does not know opens nothing.
Item {
    id: windowNavigator

    // The item the windows open over (the window's content).
    property Item host: parent
    // Each route's window and how the values a view hands over become its properties
    // (a property may not be named like a signal handler, "onClose").
    readonly property var routes: ({
        "tags/window/all-tags": {
            component: allTagsWindow,
            properties: values => ({
                selectedTags: values.selectedTags,
                tagsModel: values.tagsModel,
                tagSelectedHandler: values.onTagSelected,
                closeHandler: values.onClose
            })
        }
    })
    // The window opened last, while it is open.
    property var current: null

    // True when the route opened a window.
    function open(route, properties) {
        const known = routes[route]
        if (!known) {
            console.error("WindowNavigator: unknown route " + route)
            return false
        }
        if (current)
            current.close()
        const window = known.component.createObject(host, known.properties(properties || {}))
        if (!window)
            return false
        current = window
        window.closed.connect(() => {
            if (windowNavigator.current === window)
                windowNavigator.current = null
            window.destroy()
        })
        window.open()
        return true
    }

    Component {
        id: allTagsWindow
        AllTagsWindow {}
    }
}
