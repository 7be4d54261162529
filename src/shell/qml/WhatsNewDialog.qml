import QtQuick
import QtQuick.Controls
import common 1.0
import com.corvantine 1.0

// The note on what changed in this version. It opens by itself once after an update when the
// note asks for it; closing it records its version as read.
Dialog {
    id: dialog

    // Read again as it opens, in the language shown then.
    property var note: PlatformApp.whatsNewJson()
    readonly property var items: note.list ? note.list : []

    objectName: "whatsNewDialog"
    anchors.centerIn: parent
    modal: true
    contentWidth: 420 * Values.scale * 2
    title: note.title ? note.title : qsTr("What's new")
    standardButtons: Dialog.Close

    Component.onCompleted: {
        if (note.showFirstTime && PlatformApp.shouldShowWhatsNew(note.version ? note.version : ""))
            open()
    }
    onAboutToShow: note = PlatformApp.whatsNewJson()
    onClosed: {
        if (note.version)
            PlatformHelpers.setValue(PlatformHelpers.WhatsNewVersionRead, note.version)
    }

    Column {
        spacing: Values.baseMargin
        width: parent.width
        Image {
            visible: source != ""
            source: dialog.note.image ? dialog.note.image : ""
            width: parent.width
            fillMode: Image.PreserveAspectFit
        }
        Repeater {
            model: dialog.items
            Label {
                required property string modelData
                width: parent.width
                wrapMode: Text.WordWrap
                // One item is a sentence, several are a list.
                text: dialog.items.length > 1 ? "\u2022 " + modelData : modelData
            }
        }
        Label {
            visible: text !== ""
            width: parent.width
            wrapMode: Text.WordWrap
            text: dialog.note.subtext ? dialog.note.subtext : ""
        }
    }
}
