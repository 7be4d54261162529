import QtQuick
import QtQuick.Controls
import QtQuick.Window
import ark.controls 1.0 as Ark
import common 1.0
import com.corvantine 1.0

// The program's main window. Its size is kept in the platform helpers' settings and comes
// back at the next start.
ApplicationWindow {
    id: mainWindow

    readonly property bool squishEnabled: PlatformHelpers.hasEnvironmentVariable("DESKTOP_SQUISH_APP_NAME")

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

    // Shown while the network is unreachable.
    Rectangle {
        id: offlineBar

        anchors.left: parent.left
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
