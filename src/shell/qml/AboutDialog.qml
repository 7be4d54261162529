import QtQuick
import QtQuick.Controls
import common 1.0
import com.corvantine 1.0

// The program's version and the notes on the open-source components it is made with,
// followed by their licences.
Dialog {
    id: dialog

    objectName: "aboutDialog"
    anchors.centerIn: parent
    modal: true
    contentWidth: 640
    title: qsTr("About")
    standardButtons: Dialog.Close

    Column {
        spacing: Values.baseMargin
        Label {
            objectName: "aboutVersion"
            text: qsTr("Corvantine %1").arg(PlatformApp.version)
            font.bold: true
        }
        ScrollView {
            width: dialog.availableWidth
            height: 300
            clip: true
            TextArea {
                objectName: "aboutText"
                readOnly: true
                wrapMode: Text.WordWrap
                // Read when shown: the licence texts are long.
                text: dialog.visible ? PlatformHelpers.aboutText() : ""
            }
        }
    }
}
