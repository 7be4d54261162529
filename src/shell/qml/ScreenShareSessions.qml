import QtQuick
import QtQuick.Controls
import common 1.0
import com.corvantine 1.0
import client.desktop 1.0

// What the window shows of screen share: the tablet's request, the shared screen in a window
// of its own while a session runs, and the end of it.
Item {
    id: root

    // A request is asked only while no session runs.
    Connections {
        target: ScreenShareClient
        function onServerAvailableChanged() {
            if (!ScreenShareClient.active)
                requestDialog.open()
        }
        function onActiveChanged() {
            if (ScreenShareClient.active && !root.window)
                root.window = windowComponent.createObject(null)
        }
        // The window still shown means the share ended at the tablet's end: the person is
        // told. One who closed the window ended the share and knows.
        function onDisconnected() {
            if (!root.window)
                return
            root.window.destroy()
            root.window = null
            endedDialog.open()
        }
        function onRoomNotFound() { notFoundDialog.open() }
        // The tablet gave up its request: nothing is left to accept or reject.
        function onRequestWithdrawn() { requestDialog.close() }
    }

    property var window: null

    Dialog {
        id: requestDialog

        objectName: "screenShareRequestDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: qsTr("Screen Share")
        Label {
            text: qsTr("Your tablet wants to share its screen with this computer.")
            wrapMode: Text.WordWrap
            width: 420 * Values.scale * 2
        }
        footer: DialogButtonBox {
            Button {
                objectName: "screenShareAcceptButton"
                text: qsTr("Accept")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                objectName: "screenShareRejectButton"
                text: qsTr("Reject")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: ScreenShareClient.acceptConnection()
        onRejected: ScreenShareClient.declineConnection()
    }

    Dialog {
        id: endedDialog

        objectName: "screenShareEndedDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        // A tablet that went silent or lost its connection did not end the share itself.
        title: ScreenShareClient.tabletStoppedAnswering
               ? qsTr("Screen Share ended: the tablet stopped answering")
               : qsTr("Screen Share is no longer active")
        standardButtons: Dialog.Ok
    }

    Dialog {
        id: notFoundDialog

        objectName: "screenShareNotFoundDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: qsTr("No active Screen Share sessions found")
        standardButtons: Dialog.Ok
    }

    Component {
        id: windowComponent

        ApplicationWindow {
            id: shareWindow

            objectName: "screenShareWindow"
            width: 702
            height: 936
            visible: true
            title: qsTr("Screen Share")
            onClosing: {
                ScreenShareClient.stop()
                root.window = null
                shareWindow.destroy()
            }

            ScreenShare {
                anchors.fill: parent
            }
        }
    }
}
