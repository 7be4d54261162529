import QtQuick
import com.corvantine 1.0

// The hits of a document's search over the page that holds them, the active one deeper.
PageSearchResultOverlayItem {
    // The search whose hits are shown.
    required property DocumentSearchController controller

    objectName: "searchResultOverlay"
    visibleResults: controller.filteredResults
    activeResultIndex: controller.filteredResultIndex
    highlightColor: "#4034A7FF"
    activeResultColor: "#8035A7FF"
    highlightMode: PageSearchResultOverlayItem.ColorHighlights
}
