import QtQuick
import QtQuick.Controls
import common 1.0
import com.corvantine 1.0
import client.settings
import ark.controls as Ark
import pefm.libs.localization as Localization

// The program's settings: sync, the recovery of a tablet, and the window's language.
Dialog {
    id: settingsPopup

    // The menus stay closed while the recovery's own popup is up.
    readonly property bool recoveryPopupVisible: recoverySettings.popupVisible

    objectName: "settingsDialog"
    anchors.centerIn: parent
    modal: true
    title: qsTr("Settings")
    standardButtons: Dialog.Close
    // Sync and recovery fill the window at its first size: the dialog keeps their height, and
    // the language lies below them, a scroll away. The scroll bar sits in the dialog's margin,
    // beside the texts rather than over their ends.
    contentItem: ScrollView {
        id: scroll
        implicitWidth: pages.width
        implicitHeight: recoverySettings.y + recoverySettings.height
        ScrollBar.vertical: ScrollBar {
            parent: scroll
            x: scroll.width + 2
            height: scroll.height
            policy: ScrollBar.AlwaysOn
        }
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        Flickable {
            clip: true
            contentWidth: pages.width
            contentHeight: pages.implicitHeight
            boundsBehavior: Flickable.StopAtBounds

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
                Rectangle {
                    width: 640
                    height: 1
                    color: "#d9d9d9"
                }
                Ark.Body {
                    width: 640
                    text: qsTr("Language")
                }
                Localization.LanguageSelector {
                    objectName: "languageSelector"
                    width: 640
                    languageSettings: LanguageSettings
                }
            }
        }
    }
}
