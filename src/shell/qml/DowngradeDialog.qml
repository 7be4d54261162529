import QtQuick
import QtQuick.Controls
import common 1.0

// Said when documents were written by an older version of the program than this one read
// before: what the newer version added to them may be gone.
Dialog {
    objectName: "downgradeDialog"
    anchors.centerIn: parent
    modal: true
    title: qsTr("Older version detected")
    standardButtons: Dialog.Ok

    Label {
        width: 420 * Values.scale * 2
        wrapMode: Text.WordWrap
        text: qsTr("Some documents were changed by an older version of Corvantine. Update Corvantine on every computer you use to keep your documents complete.")
    }
}
