#pragma once

// The orders in which library views list entries. Every comparison here is a strict weak
// order, so that any sort routine may use it:
//
//   folders (by name)  <  documents (by the order's key)  <  other entries (by name)
//
// Names compare case-insensitively with numeric runs by value ("Note 9" < "Note 10").
// Documents with equal keys are equivalent; the sorts keep them in collected order.

#include "libraryview/libraryview.h"

#include <QCollator>

namespace libraryordering {

// Sorts in place by one of the six orders; an unknown order leaves the list as it is.
void sortEntries(LibraryView::EntryList &entries, LibraryView::SortOrder order);
// Documents newest-modified first, after the folders by name.
void sortRecents(LibraryView::EntryList &entries);

// The collator the orders use: the default locale, numeric mode.
QCollator makeNameCollator();

} // namespace libraryordering
