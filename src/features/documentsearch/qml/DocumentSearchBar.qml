import QtQuick
import QtQuick.Controls
import common 1.0
import com.corvantine 1.0

// The search in an open document: a header with the term and where the active hit stands
// among all hits. The search turns the view to the page of the active hit, and scrolls the hit
// into view once that page is shown: a page turned to has its tile manager only once it has
// loaded, after the hit's place was told.
Rectangle {
    id: bar

    // The document searched, the number of its page shown and the page view that shows it.
    property var document: null
    property int pageNumber: 0
    property var sceneView: null
    // The hits of the last search, for the page's highlights.
    readonly property alias controller: searchController
    // The term whose search ran last, until the field changes; empty before any.
    property string searchedTerm: ""
    property rect hitToShow: Qt.rect(0, 0, 0, 0)
    property int hitPage: -1

    // The search turns to the page of the active hit.
    signal openPage(int pageNumber)

    objectName: "searchHeader"
    height: visible ? Values.buttonHeight : 0
    color: "white"

    // The field takes the keyboard, ready for a term.
    function focusField() {
        searchField.forceActiveFocus()
    }
    function cancel() {
        searchController.cancel()
    }
    // A document opens, and closes, with an empty search: its term was another document's.
    function reset() {
        searchController.cancel()
        searchedTerm = ""
        searchField.clear()
    }
    // A hit waits only for the page the search turns to.
    function forgetHit() {
        hitPage = -1
    }
    function showHit() {
        const manager = sceneView ? sceneView.tileManager : null
        if (hitPage < 0 || hitPage !== pageNumber || !manager
            || sceneView.status !== SceneView.Active)
            return
        hitPage = -1
        const margin = Values.buttonHeight
        manager.scrollToMakeSceneRectangleVisible(hitToShow, margin, margin, margin, margin)
    }

    DocumentSearchController {
        id: searchController
        document: bar.document
        currentPageNumber: bar.pageNumber
    }
    Connections {
        target: searchController
        function onOpenPage(pageNumber) {
            bar.openPage(pageNumber)
        }
        function onResultLocationChanged(location) {
            bar.hitToShow = location
            bar.hitPage = searchController.currentPageNumber
            bar.showHit()
        }
    }

    // The row stands where it stands with a counter of single digits, whatever the counter
    // says: a wider count grows to the right, and the field the person types in stays put.
    TextMetrics {
        id: usualCounter
        font.pixelSize: Values.fontSizeParagraph
        text: qsTr("%1 of %2").arg(9).arg(9)
    }
    Row {
        id: searchRow
        // An empty counter takes no room and no spacing in the row.
        readonly property real usualWidth: width - counter.width
                                            + (counter.width > 0 ? 0 : spacing)
                                            + usualCounter.advanceWidth
        x: Math.round((parent.width - usualWidth) / 2)
        anchors.verticalCenter: parent.verticalCenter
        spacing: Values.baseMargin
        TextField {
            id: searchField
            objectName: "searchField"
            width: 400 * Values.scale
            placeholderText: qsTr("Search")
            // A new term starts afresh: the controller adds every search's hits to those
            // it holds.
            onTextEdited: {
                searchController.cancel()
                bar.searchedTerm = ""
            }
            onAccepted: {
                searchController.cancel()
                searchController.search(text, bar.pageNumber)
                bar.searchedTerm = text
            }
        }
        Button {
            objectName: "previousResultButton"
            focusPolicy: Qt.TabFocus
            text: "\u2039"
            Accessible.name: qsTr("Previous result")
            enabled: searchController.hasPreviousResult
            onClicked: searchController.decrementCurrentResultIndex()
        }
        Label {
            id: counter
            anchors.verticalCenter: parent.verticalCenter
            objectName: "searchResultCounter"
            text: searchController.totalResults > 0
                  ? qsTr("%1 of %2").arg(searchController.currentResultIndex + 1)
                                    .arg(searchController.totalResults)
                  : bar.searchedTerm !== "" && !searchController.running
                    ? qsTr("No results") : ""
            font.pixelSize: Values.fontSizeParagraph
        }
        Button {
            objectName: "nextResultButton"
            focusPolicy: Qt.TabFocus
            text: "\u203a"
            Accessible.name: qsTr("Next result")
            enabled: searchController.hasNextResult
            onClicked: searchController.incrementCurrentResultIndex()
        }
    }
}
