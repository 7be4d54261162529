import QtQuick
import QtQuick.Layouts
import ark.controls as Ark
import ark.tokens as ArkTokens
import com.corvantine 1.0
import pefm.libs.recovery 1.0
import client.settings

// The "Recovery" page of the settings: how to put the tablet into recovery mode, and the
// button that looks for it. The pop-up then leads through the restore or the reset.
Item {
    id: root

    // The maker's support site and its article on factory resets (settings of the program).
    property url supportUrl
    property url factoryResetUrl
    // The window's menus stay off while the pop-up is up.
    readonly property bool popupVisible: popup.visible
    readonly property string title: qsTr("Recovery")

    implicitWidth: 640
    implicitHeight: column.implicitHeight

    DeviceRecovery {
        id: recovery
        objectName: "deviceRecovery"

        onDiscoverDeviceFinished: {
            popup.state = recovery.discoverDeviceResult === DeviceRecovery.OK
                ? RecoveryPopup.State.ReadyForRecovery : RecoveryPopup.State.ConnectionError
            popup.open()
        }
        onRecoveryFinished: {
            popup.state = recovery.recoveryResult === DeviceRecovery.OK
                ? RecoveryPopup.State.Success : RecoveryPopup.State.RecoveryFailed
        }
    }

    ColumnLayout {
        id: column

        anchors.left: parent.left
        anchors.right: parent.right
        spacing: ArkTokens.Style.spacing.medium

        Ark.Body {
            Layout.fillWidth: true
            text: qsTr("If your Corvantine is unresponsive you can reset the software by following these steps.\n")
                  + qsTr("Make sure your computer has a stable network connection.")
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: ArkTokens.Style.spacing.medium

            Repeater {
                model: [
                    { image: "qrc:/qml/images/recovery_connect.svg",
                      text: qsTr("Connect your device to a computer with a USB-C cable.") },
                    { image: "qrc:/qml/images/recovery_press_button.svg",
                      text: qsTr("Hold the power button for 30 seconds, followed by a short press.") },
                    { image: "qrc:/qml/images/recovery_wait.svg",
                      text: qsTr("Start recovery. It can take up to 20 minutes to complete.") }
                ]
                delegate: ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    spacing: ArkTokens.Style.spacing.small

                    Image {
                        Layout.alignment: Qt.AlignHCenter
                        source: modelData.image
                        sourceSize: Qt.size(120, 120)
                    }
                    Ark.Body {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData.text
                    }
                }
            }
        }

        Ark.Body {
            Layout.fillWidth: true
            textFormat: Text.StyledText
            text: qsTr("Read more on ") + "<a href=\"" + root.supportUrl + "\">"
                  + qsTr("our support site") + "</a>"
            onLinkActivated: link => PlatformHelpers.openUrl(link)
        }

        Ark.Button {
            objectName: "startRecoveryButton"
            text: qsTr("Start recovery")
            onClicked: recovery.discoverDevice()
        }
    }

    RecoveryPopup {
        id: popup
        objectName: "recoveryPopup"

        parent: root.Window.window ? root.Window.window.contentItem : root
        recovery: recovery
        supportUrl: root.supportUrl
        factoryResetUrl: root.factoryResetUrl
    }
}
