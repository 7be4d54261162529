import QtQuick
import QtQuick.Controls
import common 1.0
import com.corvantine 1.0

// Points to where new versions come from. It is for platforms whose updates come from an app
// store; elsewhere only the test switch turns it on, and the other switch always turns it off.
// Once closed it waits eight hours (ten seconds under the test switch) before it shows again.
Dialog {
    id: nudge

    readonly property bool testing: PlatformHelpers.hasEnvironmentVariable("QZ_TEST_APPSTORES_NUDGE")
    readonly property bool nudgeEnabled: (Qt.platform.os === "osx" || testing)
                                    && !PlatformHelpers.hasEnvironmentVariable("QZ_DISABLE_APPSTORES_NUDGE")
    readonly property bool waiting: pause.running

    function showIfDue() {
        if (nudgeEnabled && PlatformApp.sparkleEnabled && !pause.running)
            open()
    }

    objectName: "appStoresNudge"
    anchors.centerIn: parent
    modal: true
    title: qsTr("Get updates")
    standardButtons: Dialog.Close
    onClosed: pause.restart()

    Label {
        width: 420 * Values.scale * 2
        wrapMode: Text.WordWrap
        text: qsTr("New versions of Corvantine come from your software store. Install them there to stay up to date.")
    }

    Timer {
        id: pause
        interval: nudge.testing ? 10000 : 28800000
    }
}
