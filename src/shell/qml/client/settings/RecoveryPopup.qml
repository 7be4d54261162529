import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ark.controls as Ark
import ark.tokens as ArkTokens
import com.corvantine 1.0
import client.settings

// The steps of a recovery once the page has looked for the tablet: the choice between a
// restore and a factory reset, the progress, and the outcome.
Popup {
    id: popup

    enum State { NotStarted, ConnectionError, ReadyForRecovery, FlashInProgress, Success, RecoveryFailed }
    enum RecoveryType { Rootfs, All }

    property var recovery
    property url supportUrl
    property url factoryResetUrl
    property int state: RecoveryPopup.State.NotStarted
    property int recoveryType: RecoveryPopup.RecoveryType.Rootfs

    readonly property bool restoring: recoveryType === RecoveryPopup.RecoveryType.Rootfs
    readonly property bool inProgress: state === RecoveryPopup.State.FlashInProgress

    function link(url, text) {
        return "<a href=\"" + url + "\">" + text + "</a>"
    }

    readonly property string titleText: {
        switch (state) {
        case RecoveryPopup.State.ConnectionError:
            return qsTr("Check your connection")
        case RecoveryPopup.State.ReadyForRecovery:
            return qsTr("Restore or reset")
        case RecoveryPopup.State.FlashInProgress:
            return restoring ? qsTr("Recovery in progress") : qsTr("Factory reset in progress")
        case RecoveryPopup.State.Success:
            return restoring ? qsTr("Your Corvantine is recovered") : qsTr("Your Corvantine is reset")
        case RecoveryPopup.State.RecoveryFailed:
            return qsTr("Recovery was unsuccessful")
        }
        return ""
    }
    readonly property var texts: {
        switch (state) {
        case RecoveryPopup.State.ConnectionError:
            return [qsTr("Connect your Corvantine to this computer with a USB-C cable and make sure you have a network connection. Hold the power button for 30 seconds, followed by a short-press."),
                    qsTr("If the problem persists please read more on ") + link(supportUrl, qsTr("our support site"))]
        case RecoveryPopup.State.ReadyForRecovery:
            return [qsTr("Choose to restore the existing content and settings on your device, or reset your Corvantine to its ")
                    + link(factoryResetUrl, qsTr("factory settings"))]
        case RecoveryPopup.State.FlashInProgress:
            return [restoring
                    ? qsTr("Trying to restore data. Do not exit the application or disconnect until the recovery process is complete.")
                    : qsTr("Your content and settings are being erased from your Corvantine. Do not exit the application or disconnect until the process is complete."),
                    qsTr("Your digital paper screen may blink a few times. When the recovery is completed, the device will restart automatically."),
                    restoring ? qsTr("Restoring...") : qsTr("Resetting...")]
        case RecoveryPopup.State.Success:
            return restoring
                    ? [qsTr("Recovery is complete. You can now safely disconnect the USB-C cable and continue as you were.")]
                    : [qsTr("Factory reset complete. You can now safely disconnect the USB-C cable, and set up your device as new with a&#xa0;Wi-Fi&#xa0;connection."),
                       qsTr("You can access your content by pairing with your Corvantine account.")]
        case RecoveryPopup.State.RecoveryFailed:
            return [qsTr("An error occurred in the recovery process. If your device hasn't restarted by itself, ")
                    + qsTr("hold the power button for up to 10 seconds, followed by a short-press."),
                    qsTr("If the problem persists, please contact us on ") + link(supportUrl, qsTr("our support site"))]
        }
        return []
    }

    anchors.centerIn: parent
    width: Math.min(570, parent ? parent.width - 2 * ArkTokens.Style.spacing.large : 570)
    modal: true
    // Only the buttons close it: a recovery must not be left by a stray key.
    closePolicy: Popup.NoAutoClose
    padding: ArkTokens.Style.spacing.large
    background: Rectangle {
        color: ArkTokens.Style.idle.bg.primary
        border.color: ArkTokens.Style.idle.border.primary
        border.width: 2
        radius: 8
    }

    onClosed: state = RecoveryPopup.State.NotStarted

    contentItem: ColumnLayout {
        spacing: ArkTokens.Style.spacing.medium

        RowLayout {
            Layout.fillWidth: true

            Ark.Title {
                objectName: "recoveryTitle"
                Layout.fillWidth: true
                text: popup.titleText
            }
            Ark.IconButton {
                objectName: "recoveryCloseButton"
                visible: !popup.inProgress
                iconSource: "qrc:/ark/icons/x"
                onClicked: popup.close()
            }
        }

        Repeater {
            model: popup.texts
            delegate: Ark.Body {
                Layout.fillWidth: true
                textFormat: Text.StyledText
                text: modelData
                onLinkActivated: link => PlatformHelpers.openUrl(link)
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: popup.state === RecoveryPopup.State.ReadyForRecovery

            Ark.RadioButton {
                id: restoreChoice
                objectName: "restoreChoice"
                text: qsTr("Restore data")
                checked: true
            }
            Ark.RadioButton {
                objectName: "resetChoice"
                text: qsTr("Factory reset")
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: popup.inProgress

            Ark.ProgressBar {
                objectName: "recoveryProgress"
                Layout.fillWidth: true
                value: popup.recovery ? popup.recovery.progress / 100 : 0
            }
            Ark.Body {
                objectName: "recoveryLastTask"
                Layout.fillWidth: true
                visible: popup.recovery && popup.recovery.lastTask !== ""
                text: popup.recovery ? qsTr("Last task completed: %1").arg(popup.recovery.lastTask) : ""
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: ArkTokens.Style.spacing.small

            Ark.Button {
                objectName: "recoveryCancelButton"
                visible: popup.state === RecoveryPopup.State.ConnectionError
                         || popup.state === RecoveryPopup.State.ReadyForRecovery
                type: ArkTokens.Button.secondary
                text: qsTr("Cancel")
                onClicked: {
                    popup.state = RecoveryPopup.State.NotStarted
                    popup.close()
                }
            }
            Ark.Button {
                objectName: "recoveryRetryButton"
                visible: popup.state === RecoveryPopup.State.ConnectionError
                text: qsTr("Retry")
                onClicked: popup.recovery.discoverDevice()
            }
            Ark.Button {
                objectName: "recoveryContinueButton"
                visible: popup.state === RecoveryPopup.State.ReadyForRecovery
                text: qsTr("Continue")
                onClicked: {
                    popup.recoveryType = restoreChoice.checked ? RecoveryPopup.RecoveryType.Rootfs
                                                               : RecoveryPopup.RecoveryType.All
                    popup.state = RecoveryPopup.State.FlashInProgress
                    popup.recovery.startRecovery(popup.restoring)
                }
            }
            Ark.Button {
                objectName: "recoveryDoneButton"
                visible: popup.state === RecoveryPopup.State.Success
                         || popup.state === RecoveryPopup.State.RecoveryFailed
                text: qsTr("Close")
                onClicked: popup.close()
            }
        }
    }
}
