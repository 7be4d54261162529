import QtQuick
import QtQuick.Controls
import client.navigator

// Asks for a document's password before an action on it goes on. Requests that come while
// one is shown wait their turn, so that sharing several locked documents asks for each.
Popup {
    id: prompt
    objectName: "passwordPrompt"

    property var pending: []
    property var current: null

    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 900 * NavigatorValues.scale
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: NavigatorValues.contentMargin

    // The callback gets the password once it is accepted; a cancelled prompt calls nothing.
    function ask(text, acceptText, callback) {
        pending = pending.concat([{ text: text, acceptText: acceptText, callback: callback }])
        if (!current)
            next()
    }

    function next() {
        current = pending.length > 0 ? pending[0] : null
        pending = pending.slice(1)
        if (!current)
            return
        passwordField.text = ""
        open()
        passwordField.forceActiveFocus()
    }

    function accept() {
        const request = current
        const password = passwordField.text
        passwordField.text = ""
        close()
        if (request && request.callback)
            request.callback(password)
    }

    onClosed: {
        passwordField.text = ""
        // Leave the close to finish before the next request opens the prompt again.
        Qt.callLater(next)
    }

    contentItem: Column {
        spacing: NavigatorValues.contentMargin
        Label {
            objectName: "passwordPromptText"
            width: parent.width
            wrapMode: Text.WordWrap
            text: prompt.current ? prompt.current.text : ""
            font.pixelSize: NavigatorValues.fontSizeLarge
        }
        TextField {
            id: passwordField
            objectName: "passwordPromptField"
            // Told by this name: Qt 6.4 tells a password field with none, whatever its
            // Accessible.name says.
            readonly property string toldName: qsTr("Password")
            width: parent.width
            echoMode: TextInput.Password
            onAccepted: prompt.accept()
        }
        Row {
            spacing: NavigatorValues.contentMargin
            Button {
                objectName: "passwordPromptReject"
                text: qsTr("Cancel")
                onClicked: prompt.close()
            }
            Button {
                objectName: "passwordPromptAccept"
                text: prompt.current ? prompt.current.acceptText : ""
                enabled: passwordField.text !== ""
                onClicked: prompt.accept()
            }
        }
    }
}
