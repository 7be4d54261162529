import QtQuick
import QtQuick.Controls

// An action whose text, availability, checked state and effect come from whichever view
// handles actions at the moment (the manager's `proxyFor`). A checkable action never keeps
// a state of its own: after each trigger its checked state is the proxy's again.
Action {
    id: action

    property var manager
    // The text when the proxy gives none.
    property string defaultText
    readonly property var proxy: manager ? manager.proxyFor(action) : null
    readonly property bool visible: proxy && proxy.visible !== undefined ? proxy.visible : true
    // Offered where the view is, whether or not it can be triggered now (a dialog over the
    // window disables every action for its time).
    readonly property bool shown: proxy && proxy.shown !== undefined ? proxy.shown : enabled

    function proxiedChecked() {
        return proxy && proxy.checked !== undefined ? proxy.checked : false
    }

    text: proxy && proxy.text ? proxy.text : defaultText
    enabled: proxy && proxy.enabled !== undefined ? proxy.enabled : true
    checked: proxiedChecked()

    onTriggered: {
        if (proxy && proxy.onTriggered)
            proxy.onTriggered()
        if (checkable)
            checked = Qt.binding(proxiedChecked)
    }
}
