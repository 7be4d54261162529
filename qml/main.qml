import QtQuick
import QtQuick.Controls
import QtQuick.Window
import ark.controls 1.0 as Ark
import common 1.0
import client.desktop.navigator
import com.corvantine 1.0
import pefm.libs.library 1.0 as LibraryModule

// The program's main window: the library's navigator, the login wizard while no account is
// connected, and the bottom bars. Its size is kept in the platform helpers' settings and
// comes back at the next start.
ApplicationWindow {
    id: mainWindow

    readonly property bool squishEnabled: PlatformHelpers.hasEnvironmentVariable("DESKTOP_SQUISH_APP_NAME")
    property real gridZoomFactor: 0
    property bool listMode: false

    title: qsTr("Corvantine")
    visible: true
    minimumWidth: 840 * Values.scale
    minimumHeight: 800 * Values.scale
    width: PlatformHelpers.getValue(PlatformHelpers.WindowWidth, 1270)
    height: PlatformHelpers.getValue(PlatformHelpers.WindowHeight, 875)
    flags: squishEnabled ? (Qt.Window | Qt.FramelessWindowHint) : Qt.Window
    color: "white"

    onWidthChanged: PlatformHelpers.setValue(PlatformHelpers.WindowWidth, width)
    onHeightChanged: PlatformHelpers.setValue(PlatformHelpers.WindowHeight, height)

    // The logout confirmation's entry point for the menus.
    function requestLogout() {
        logoutConfirmation.open()
    }

    Navigator {
        id: navigator

        objectName: "navigator"
        anchors.fill: parent
        visible: !loginWizard.visible && !logoutConfirmation.visible
        library: LibraryModule.Library
        documentSelection: LibraryModule.DocumentSelection
        controller: LibraryModule.LibraryController
        notification: bottomNotification
        listMode: mainWindow.listMode
        gridZoomFactor: mainWindow.gridZoomFactor
    }

    LoginWizard {
        id: loginWizard

        objectName: "loginWizard"
        anchors.centerIn: parent
        visible: !Authentication.loggedIn
        onCodeEntered: code => {
            Authentication.legacyLogin(code)
            PlatformApp.login()
        }
    }

    Dialog {
        id: logoutConfirmation

        objectName: "logoutConfirmation"
        anchors.centerIn: parent
        modal: true
        title: qsTr("Log out")
        standardButtons: Dialog.Ok | Dialog.Cancel
        Label {
            text: qsTr("Logging out removes the library from this computer. Documents that are not synced are lost.")
            wrapMode: Text.WordWrap
            width: 420 * Values.scale
        }
        onAccepted: PlatformApp.logout()
    }

    Connections {
        target: PlatformApp
        function onLibraryRemovalFailed(folder) {
            bottomNotification.show(qsTr("The library folder could not be removed: %1").arg(folder), 0)
        }
    }

    // Bottom bars leave the navigator's sidebar free.
    readonly property real bottomBarLeft: navigator.visible ? navigator.sidebarWidth : 0

    Rectangle {
        id: bottomNotification

        objectName: "bottomNotification"
        property alias text: notificationLabel.text

        // A timeout of 0 keeps the message until the next one.
        function show(message, timeout) {
            text = message
            visible = true
            if (timeout > 0) {
                hideTimer.interval = timeout
                hideTimer.restart()
            } else {
                hideTimer.stop()
            }
        }

        anchors.left: parent.left
        anchors.leftMargin: mainWindow.bottomBarLeft
        anchors.right: parent.right
        anchors.bottom: offlineBar.visible ? offlineBar.top : parent.bottom
        height: Values.buttonHeight
        visible: false
        color: "black"

        Label {
            id: notificationLabel
            anchors.centerIn: parent
            color: "white"
            font.pixelSize: Values.fontSizeParagraph
        }
        Timer {
            id: hideTimer
            onTriggered: bottomNotification.visible = false
        }
    }

    // Shown while the network is unreachable.
    Rectangle {
        id: offlineBar

        objectName: "offlineBar"
        anchors.left: parent.left
        anchors.leftMargin: mainWindow.bottomBarLeft
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Values.buttonHeight
        visible: !LinkProvider.isOnline
        color: "black"

        Row {
            anchors.centerIn: parent
            spacing: Values.baseMargin

            Ark.Icon {
                anchors.verticalCenter: parent.verticalCenter
                source: "qrc:/ark/icons/cloud_x"
                color: "white"
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("No cloud connection")
                color: "white"
                font.pixelSize: Values.fontSizeParagraph
            }
        }
    }
}
