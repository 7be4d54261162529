import QtQuick
import QtQuick.Controls
import common 1.0
import com.corvantine 1.0
import client.settings

// The program's settings: sync, and the recovery of a tablet.
Dialog {
    id: settingsPopup

    // The menus stay closed while the recovery's own popup is up.
    readonly property bool recoveryPopupVisible: recoverySettings.popupVisible

    objectName: "settingsDialog"
    anchors.centerIn: parent
    modal: true
    title: qsTr("Settings")
    standardButtons: Dialog.Close
    Column {
        spacing: Values.contentMargin
        SyncSettings {
            id: syncSettings
            objectName: "syncSettings"
            width: 640
            checker: typeof DocumentSync === "undefined" ? null : DocumentSync.syncChecker
        }
        Rectangle {
            width: 640
            height: 1
            color: "#d9d9d9"
        }
        RecoverySettings {
            id: recoverySettings
            width: 640
        }
    }
}
