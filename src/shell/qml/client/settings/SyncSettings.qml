import QtQuick
import QtQuick.Layouts
import ark.controls as Ark
import ark.tokens as ArkTokens

// The "Sync" page of the settings: what the sync checker found last, and the button that
// checks again. The checker follows every run, so after any sync the page shows how it went,
// also when nobody asked for a check.
Item {
    id: root

    // The sync interface's checker ("DocumentSync.syncChecker"); without one the button
    // does nothing.
    property var checker: null
    readonly property var status: checker ? checker.status : null
    readonly property bool hasStatus: !!status && status.text !== ""
    readonly property string title: qsTr("Sync")

    implicitWidth: 640
    implicitHeight: column.implicitHeight

    // The desktop program's wording, not the tablet's.
    onCheckerChanged: if (checker) checker.onDevice = false

    ColumnLayout {
        id: column

        anchors.left: parent.left
        anchors.right: parent.right
        spacing: ArkTokens.Style.spacing.medium

        Ark.Body {
            objectName: "syncIntroduction"
            Layout.fillWidth: true
            text: root.checker && root.checker.error
                  ? qsTr("Your documents did not sync. Check again once the problem is solved.")
                  : qsTr("Check that the documents on this computer are in sync with the cloud.")
        }

        // Of one height whatever it shows, so that the dialog around it keeps its place.
        RowLayout {
            objectName: "syncCheckStatus"
            Layout.fillWidth: true
            Layout.preferredHeight: 112
            clip: true
            opacity: root.hasStatus ? 1 : 0
            spacing: ArkTokens.Style.spacing.medium

            Ark.Icon {
                Layout.alignment: Qt.AlignTop
                source: root.hasStatus ? root.status.icon : ""
                size: 32
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: ArkTokens.Style.spacing.small

                Ark.Body {
                    objectName: "syncCheckText"
                    Layout.fillWidth: true
                    text: root.hasStatus ? root.status.text : ""
                }
                Ark.Caption {
                    objectName: "syncCheckDetail"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: root.hasStatus ? root.status.detail : ""
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
            }
        }

        // Gone while a check runs, so that a check is never started twice; its place stays.
        Ark.Button {
            objectName: "checkSyncButton"
            readonly property bool running: !!root.checker && root.checker.running
            opacity: running ? 0 : 1
            enabled: !!root.checker && !running
            text: qsTr("Check sync")
            onClicked: {
                root.checker.onDevice = false
                root.checker.startCheck()
            }
        }
    }
}
