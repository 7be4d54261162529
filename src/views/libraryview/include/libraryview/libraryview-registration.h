#pragma once

// Makes the library views known to QML as creatable types of "com.corvantine" 1.0
// (LibraryView, LibraryNavigator, LibrarySearch), so that the navigator's QML can name
// their enumerations (LibraryView.Documents, LibraryView.Alphabetically, ...), with the
// navigation ids as value types (entityId, navigationId) and the document source kinds
// (EntitySource.Raw ... EntitySource.Any).

void registerLibraryViewQmlTypes();
