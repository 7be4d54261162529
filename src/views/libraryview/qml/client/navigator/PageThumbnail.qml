import QtQuick
import QtQuick.Controls

// The thumbnail of one page of a document from an image provider, loaded in the background
// at the item's size. While the document cannot be loaded (and is not archived) a white
// frame with an error icon and text covers it.
Image {
    id: thumbnail

    property var document: null
    property int page: 0
    property bool monochrome: false
    // The image provider the thumbnails come from; the application adds "Thumbnail".
    property string providerName: "Thumbnail"
    // Counts the document's notices for this page, so that a rewritten thumbnail gets a new
    // URL instead of the cached picture.
    property int revision: 0
    // Counts the changes of the document's page list, after which another page may have the
    // index.
    property int pageListRevision: 0
    // The thumbnail file as it is now, read again after each notice and each change of the
    // page list or the page count (which brings the page into range). The cache keeps
    // pictures by address, and it outlives this item and the document's entry (a move into
    // a folder, a new login): the count of this item's notices alone would find an older
    // picture at an address used before.
    readonly property string fileKey: {
        revision
        pageListRevision
        if (!document || !document.thumbnailKey)
            return "0"
        document.pageCount
        return document.thumbnailKey(page)
    }
    // The text under the error icon for a load error; rows give an empty text.
    property var errorMessageFunc: function (loadErrorType) {
        return loadErrorType === 2 ? qsTr("Update software to view") : qsTr("Unable to view")
    }
    readonly property bool showsError: document !== null && document.loadError === true
                                       && document.archived !== true
    readonly property string errorText: showsError ? errorMessageFunc(document.loadErrorType) : ""

    asynchronous: true
    fillMode: Image.PreserveAspectFit
    sourceSize: Qt.size(Math.max(1, Math.round(width)), Math.max(1, Math.round(height)))
    source: document && providerName !== ""
            ? "image://" + providerName + "/" + String(document.id) + "/" + page
              + (monochrome ? "/mono" : "") + "/" + fileKey + "-" + revision
            : ""

    onDocumentChanged: {
        revision = 0
        shownBefore.source = ""
    }
    onPageChanged: shownBefore.source = ""
    onStatusChanged: if (status === Image.Ready) shownBefore.showCopyOf(thumbnail)

    // A rewritten thumbnail takes a moment to draw: until it is there, the one before stays
    // in its place instead of a blank cell. From the image cache, it is there at once.
    Image {
        id: shownBefore
        objectName: "previousThumbnail"
        anchors.fill: parent
        asynchronous: true
        fillMode: thumbnail.fillMode
        visible: thumbnail.status === Image.Loading && status === Image.Ready

        // The same address at the same size: the picture the cache holds, with no second
        // request to the provider (which a size of its own following the cell's would make
        // on every resize).
        function showCopyOf(image) {
            source = ""
            sourceSize = image.sourceSize
            source = image.source
        }
    }
    Connections {
        target: thumbnail.document
        ignoreUnknownSignals: true
        function onThumbnailUpdated(pageNumber) {
            if (pageNumber === thumbnail.page)
                thumbnail.revision += 1
        }
        function onPageMapChanged() { thumbnail.pageListRevision += 1 }
        function onOrientationChanged() { thumbnail.pageListRevision += 1 }
    }

    Rectangle {
        objectName: "thumbnailError"
        anchors.fill: parent
        visible: thumbnail.showsError
        color: "white"
        border.width: 1
        border.color: "#b3b3b3"
        Column {
            anchors.centerIn: parent
            width: parent.width - 2 * NavigatorValues.baseMargin
            spacing: NavigatorValues.baseMargin / 2
            Label {
                objectName: "thumbnailErrorIcon"
                anchors.horizontalCenter: parent.horizontalCenter
                // The restore arrow asks for an update; the warning sign for the rest.
                text: thumbnail.document && thumbnail.document.loadErrorType === 2 ? "\u21bb" : "\u26a0"
                font.pixelSize: 40 * NavigatorValues.scale
            }
            Label {
                objectName: "thumbnailErrorText"
                width: parent.width
                visible: text !== ""
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: thumbnail.errorText
                font.pixelSize: 18 * NavigatorValues.scale
            }
        }
    }
}
