/*
 * Sorts lists of shared entries in place, once for the views' selectable orders and once for the
 * list of recent entries. Both sorts move the entries into temporary items that carry a rank, a
 * typed document pointer and a lower-cased name, sort the items and move the entries back into the
 * same list. The sorts are stable, so entries that compare equal keep their incoming order.
 */
#include "libraryview/entryordering.h"

#include "entry/document.h"

#include <QLocale>

#include <algorithm>

namespace libraryordering {

namespace {

// Folders, then documents, then everything else: the ranks keep the mixed comparisons
// transitive, which comparing a document with a template by name could not.
int rankOf(const Entry &entry)
{
    if (entry.type() == Entry::Type::Collection)
        return 0;
    // Rank 1 has to mean exactly a Document, because makeSortItems casts statically on the
    // strength of it.
    if (dynamic_cast<const Document *>(&entry))
        return 1;
    return 2;
}

// The larger key sorts first. Alphabetically yields 0, since the comparator goes by name for that
// order.
qint64 documentKey(const Document &document, LibraryView::SortOrder order)
{
    switch (order) {
    case LibraryView::SortOrder::LastModifiedDate:
    case LibraryView::SortOrder::DateCreated:
        return document.lastModified();
    case LibraryView::SortOrder::Size:
        return document.count();
    case LibraryView::SortOrder::RecentlyOpenedDate:
        return document.lastOpened();
    case LibraryView::SortOrder::FileSize:
        return document.sizeInBytes();
    case LibraryView::SortOrder::Alphabetically:
        break;
    }
    return 0;
}

// An order can be cast from any integer, so the value is checked against 0 to 5, the enumerators'
// range. A new enumerator needs the upper bound raised.
bool isKnownOrder(LibraryView::SortOrder order)
{
    const int value = static_cast<int>(order);
    return value >= 0 && value <= 5;
}

// Entries with the lower-cased names computed once per sort rather than per comparison.
struct SortItem
{
    std::shared_ptr<Entry> entry;
    int rank = 0;
    // Null unless rank is 1. It points into the object that the entry member keeps alive.
    const Document *document = nullptr;
    QString lowerName;
};

std::vector<SortItem> makeSortItems(LibraryView::EntryList &entries)
{
    std::vector<SortItem> items;
    items.reserve(std::size_t(entries.size()));
    for (std::shared_ptr<Entry> &entry : entries) {
        SortItem item;
        item.rank = rankOf(*entry);
        item.document = item.rank == 1 ? static_cast<const Document *>(entry.get()) : nullptr;
        item.lowerName = entry->visibleName().toLower();
        // The move leaves a null slot in the list, so rank, document and name have to be read
        // before it.
        item.entry = std::move(entry);
        items.push_back(std::move(item));
    }
    return items;
}

// There is one item per entry, so each slot emptied by makeSortItems is filled again.
void takeBack(LibraryView::EntryList &entries, std::vector<SortItem> &items)
{
    for (std::size_t index = 0; index < items.size(); ++index)
        entries[qsizetype(index)] = std::move(items[index].entry);
}

} // namespace

QCollator makeNameCollator()
{
    QCollator collator {QLocale()};
    // Digits compare as numbers, which puts "Note 9" before "Note 10".
    collator.setNumericMode(true);
    return collator;
}

void sortEntries(LibraryView::EntryList &entries, LibraryView::SortOrder order)
{
    // An unknown order leaves the list as it came.
    if (!isKnownOrder(order) || entries.size() < 2)
        return;
    const QCollator collator = makeNameCollator();
    std::vector<SortItem> items = makeSortItems(entries);
    std::stable_sort(items.begin(), items.end(), [&](const SortItem &a, const SortItem &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        // Only pairs of documents compare by number. Two folders, or two entries of rank 2, go by
        // name in every order.
        if (a.rank == 1 && order != LibraryView::SortOrder::Alphabetically) {
            const qint64 keyA = order == LibraryView::SortOrder::DateCreated
                ? a.document->createdTime()
                : documentKey(*a.document, order);
            const qint64 keyB = order == LibraryView::SortOrder::DateCreated
                ? b.document->createdTime()
                : documentKey(*b.document, order);
            if (keyA != keyB)
                return keyA > keyB;
            // Two documents both created at 50 and changed at 100 and 900 come out with the one
            // changed at 900 first.
            if (order == LibraryView::SortOrder::DateCreated)
                return a.document->lastModified() > b.document->lastModified();
            return false;
        }
        return collator.compare(a.lowerName, b.lowerName) < 0;
    });
    takeBack(entries, items);
}

// Unlike sortEntries, this gives folders and other non-documents one common rank, so they mix by
// name ahead of the documents.
void sortRecents(LibraryView::EntryList &entries)
{
    if (entries.size() < 2)
        return;
    const QCollator collator = makeNameCollator();
    std::vector<SortItem> items = makeSortItems(entries);
    std::stable_sort(items.begin(), items.end(), [&](const SortItem &a, const SortItem &b) {
        // Documents compare by date and everything else by name; ranking the kinds keeps
        // the two rules from contradicting each other.
        const int rankA = a.rank == 1 ? 1 : 0;
        const int rankB = b.rank == 1 ? 1 : 0;
        if (rankA != rankB)
            return rankA < rankB;
        if (rankA == 1)
            return a.document->lastModified() > b.document->lastModified();
        return collator.compare(a.lowerName, b.lowerName) < 0;
    });
    takeBack(entries, items);
}

} // namespace libraryordering
