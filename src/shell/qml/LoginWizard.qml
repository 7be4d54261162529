import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import common 1.0
import com.corvantine 1.0

// Connects the program to the account: the user gets a one-time code from the account's web
// page and types it here. The code goes to the authentication service; what the service
// answers is shown below the field.
Rectangle {
    id: wizard

    // The one-time code as typed, without surrounding spaces.
    signal codeEntered(string code)

    property bool waiting: false

    width: 520
    height: column.implicitHeight + 2 * padding
    readonly property real padding: 24
    color: "white"
    border.color: "black"
    border.width: 2

    function submit() {
        const code = codeField.text.trim()
        if (code.length === 0 || waiting)
            return
        errorLabel.text = ""
        waiting = true
        wizard.codeEntered(code)
    }

    function resultText() {
        switch (Authentication.loginResult) {
        case Authentication.Ok:
            return ""
        case Authentication.DeviceAlreadyConnected:
            return qsTr("This computer is already connected to an account.")
        case Authentication.InvalidOneTimeCode:
            return qsTr("The code is not valid. Get a new code and try again.")
        case Authentication.SslCertificateTimeError:
            return qsTr("The cloud's certificate could not be checked. Check the date and time of this computer.")
        case Authentication.SslHandshakeError:
            return qsTr("A secure connection to the cloud could not be made.")
        case Authentication.NetworkError:
            return qsTr("The cloud could not be reached. Check your internet connection.")
        default:
            return Authentication.loginErrorMessage.length > 0
                    ? qsTr("Connecting failed: %1").arg(Authentication.loginErrorMessage)
                    : qsTr("Connecting failed.")
        }
    }

    // Every answer of the service ends the wait, a repeated failure too.
    function handleAnswer() {
        if (!waiting)
            return
        waiting = false
        if (!Authentication.loggedIn)
            errorLabel.text = resultText()
    }

    // Every end of a try announces loggedInChanged, and a failure sets its result before.
    // When the pairing request goes out, the result of the try before goes back to Ok and its
    // message is emptied: that is no answer, and taken for one it left the window blank and
    // the real answer unshown.
    Connections {
        target: Authentication
        function onLoggedInChanged() { wizard.handleAnswer() }
        function onLoginResultChanged() {
            if (Authentication.loginResult !== Authentication.Ok)
                wizard.handleAnswer()
        }
    }

    onVisibleChanged: {
        if (visible) {
            codeField.text = ""
            codeField.forceActiveFocus()
        }
    }
    Component.onCompleted: if (visible) codeField.forceActiveFocus()

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: wizard.padding
        spacing: 16

        Label {
            Layout.fillWidth: true
            text: qsTr("Connect to your account")
            font.pixelSize: Values.fontSizeParagraph * 1.5
            font.bold: true
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Sign in on the account's web page, get a one-time code for this computer and enter it below.")
            font.pixelSize: Values.fontSizeParagraph
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            TextField {
                id: codeField

                objectName: "oneTimeCodeField"
                Layout.fillWidth: true
                placeholderText: qsTr("One-time code")
                enabled: !wizard.waiting
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                font.pixelSize: Values.fontSizeParagraph
                onAccepted: wizard.submit()
            }
            Button {
                objectName: "connectButton"
                text: wizard.waiting ? qsTr("Connecting...") : qsTr("Connect")
                enabled: !wizard.waiting && codeField.text.trim().length > 0
                onClicked: wizard.submit()
            }
        }
        Label {
            id: errorLabel

            objectName: "loginError"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            visible: text.length > 0
            color: "#b00020"
            font.pixelSize: Values.fontSizeParagraph
        }
    }
}
