import QtQuick
import QtQuick.Controls
import client.navigator

// Every tag of the library in one list, for a tag bar too short to show them all: a click
// on a tag selects or unselects it in the view that opened the window, which stays as it
// is while the window is open.
Popup {
    id: window
    objectName: "allTagsWindow"

    property var selectedTags: []
    property var tagsModel: []
    // Called with each tag clicked, and once when the window closes.
    property var tagSelectedHandler: null
    property var closeHandler: null

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 2 * NavigatorValues.baseMargin : 400, 420)
    height: Math.min(parent ? parent.height - 2 * NavigatorValues.baseMargin : 500, 520)
    padding: NavigatorValues.baseMargin

    onClosed: {
        if (typeof closeHandler === "function")
            closeHandler()
    }

    Column {
        anchors.fill: parent
        spacing: NavigatorValues.baseMargin

        Label {
            id: title
            text: qsTr("All tags")
            font.pixelSize: NavigatorValues.fontSizeLarge
        }
        ListView {
            id: list
            objectName: "allTagsList"
            width: parent.width
            height: parent.height - title.height - closeButton.height - 2 * parent.spacing
            clip: true
            model: window.tagsModel
            // Told by what it scrolls.
            ScrollBar.vertical: ScrollBar { Accessible.name: qsTr("Tags") }
            delegate: CheckDelegate {
                objectName: "allTags:" + modelData
                width: list.width
                text: modelData
                checked: window.selectedTags.indexOf(modelData) >= 0
                onClicked: {
                    window.selectedTags = TagUtils.toggledInList(window.selectedTags, modelData)
                    if (typeof window.tagSelectedHandler === "function")
                        window.tagSelectedHandler(modelData)
                }
            }
        }
        Button {
            id: closeButton
            objectName: "allTagsClose"
            text: qsTr("Close")
            anchors.right: parent.right
            onClicked: window.close()
        }
    }
}
