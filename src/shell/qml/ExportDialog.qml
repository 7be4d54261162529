import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import common 1.0
import com.corvantine 1.0

// Exports the chosen documents, each into a file of its own name, in one of the formats the
// exporters write, into a folder the person picks. What the exports report comes back as
// messages of the platform helpers.
Dialog {
    id: dialog

    property var documentIds: []
    property int exportType: PlatformHelpers.ExportPdf
    property url folder: PlatformHelpers.documentsFolder

    function openFor(ids, type) {
        documentIds = ids.map(String)
        exportType = type === undefined ? PlatformHelpers.ExportPdf : type
        open()
    }

    objectName: "exportDialog"
    anchors.centerIn: parent
    modal: true
    // Its keys are its own while it shows: Tab walks its controls, not the library's.
    focus: true
    contentWidth: 420 * Values.scale * 2
    title: documentIds.length > 1 ? qsTr("Export %1 documents").arg(documentIds.length)
                                  : qsTr("Export document")

    Column {
        spacing: Values.baseMargin
        width: parent.width

        Label {
            text: qsTr("Format")
            font.bold: true
        }
        Repeater {
            model: PlatformHelpers.exportFormats
            RadioButton {
                required property var modelData
                objectName: "exportFormat" + modelData.type
                text: qsTranslate("ExportDialog", modelData.label)
                checked: dialog.exportType === modelData.type
                onClicked: dialog.exportType = modelData.type
            }
        }
        Label {
            text: qsTr("Folder")
            font.bold: true
        }
        Row {
            spacing: Values.baseMargin
            Label {
                objectName: "exportFolder"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.parent.width - chooseButton.width - Values.baseMargin
                elide: Text.ElideMiddle
                text: decodeURIComponent(String(dialog.folder).replace(/^file:\/\//, ""))
            }
            Button {
                id: chooseButton
                text: qsTr("Choose...")
                // The chooser opens in the folder shown, which a new home has not got yet:
                // given a folder that is not there, it opens in the program's working folder.
                onClicked: {
                    PlatformHelpers.ensureFolder(dialog.folder)
                    folderDialog.currentFolder = dialog.folder
                    folderDialog.open()
                }
            }
        }
    }

    footer: DialogButtonBox {
        // Its buttons are told as the dialog's own: Qt tells of the row as a list of tabs.
        Accessible.ignored: true
        Button {
            id: exportButton
            objectName: "exportButton"
            text: qsTr("Export")
            enabled: dialog.documentIds.length > 0
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
        Button {
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }

    // Made first: the export takes a path that is not a folder for the PDF's own file name,
    // and would write the documents folder of a new home as one PDF file.
    onAccepted: {
        if (PlatformHelpers.ensureFolder(folder)) {
            for (const id of documentIds)
                PlatformHelpers.exportFile(String(folder), id, exportType)
        }
        documentIds = []
    }
    onRejected: documentIds = []
    // The keyboard starts on Export, and shows there as it does after Tab: Return exports.
    onOpened: exportButton.forceActiveFocus(Qt.TabFocusReason)

    FolderDialog {
        id: folderDialog
        currentFolder: dialog.folder
        onAccepted: dialog.folder = selectedFolder
    }
}
