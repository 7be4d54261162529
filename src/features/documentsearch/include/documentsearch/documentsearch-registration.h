#pragma once

// Makes the in-document search and the page selection known to QML as creatable types of
// "com.corvantine" 1.0 (DocumentSearchController, PageSelection, PageSearchResultOverlayItem), with the value types
// their properties and signals carry.

void registerDocumentSearchQmlTypes();
