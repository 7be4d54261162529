import QtQuick
import QtQuick.Controls
import common 1.0
import com.corvantine 1.0
import client.settings
import ark.controls as Ark
import pefm.libs.localization as Localization

// The program's settings: the window's language, sync and the recovery of a tablet.
Dialog {
    id: settingsPopup

    // The menus stay closed while the recovery's own popup is up.
    readonly property bool recoveryPopupVisible: recoverySettings.popupVisible

    objectName: "settingsDialog"
    anchors.centerIn: parent
    modal: true
    title: qsTr("Settings")
    // Its button is told as the dialog's own: Qt tells of the row as a list of tabs.
    footer: DialogButtonBox {
        standardButtons: DialogButtonBox.Close
        Accessible.ignored: true
    }
    // The language first, at the left where a person looks first, beside sync and recovery,
    // which fill the window's height at its first size.
    contentItem: Row {
        spacing: Values.contentMargin

        // Of an odd width, so that with the line and the spaces the dialog is of an even
        // width more than sync and recovery alone: centred, it stands on whole pixels.
        Column {
            width: 241
            spacing: Values.baseMargin
            Ark.Body {
                width: parent.width
                text: qsTr("Language")
            }
            Localization.LanguageSelector {
                objectName: "languageSelector"
                width: parent.width
                languageSettings: LanguageSettings
            }
        }
        Rectangle {
            width: 1
            height: pages.height
            color: "#d9d9d9"
        }
        Column {
            id: pages
            width: 640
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
}
