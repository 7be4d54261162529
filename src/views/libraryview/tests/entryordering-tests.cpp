/*
 * Tests the two sorts of libraryordering on documents and folders built by hand. The cases cover
 * the position of folders, the key and the tie rule of the sort orders, the comparison of names,
 * shuffled input with many ties, and the separate order for recent entries. They share a fixture
 * that fixes the locale, because name order depends on it.
 */
#include "libraryview/entryordering.h"
#include "libraryview/librarynavigator.h"

#include "libraryview-test-support.h"

#include <QLocale>

#include <random>

namespace {

using libraryviewtest::DocumentTraits;
using SortOrder = LibraryView::SortOrder;

// The collator is built from the default QLocale, so the fixture sets US English for each test and
// puts the previous default back afterwards. Otherwise the expected name orders would depend on
// the machine.
class EntryOrderingTest : public libraryviewtest::LibraryViewTest
{
protected:
    // The old default is saved in the initializer list, before the body replaces it.
    EntryOrderingTest() : m_previousLocale(QLocale())
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~EntryOrderingTest() override { QLocale::setDefault(m_previousLocale); }

    // The list is taken by value, so the caller's list keeps its order and can serve for the next
    // sort.
    QStringList sortedNames(LibraryView::EntryList entries, SortOrder order)
    {
        libraryordering::sortEntries(entries, order);
        QStringList names;
        for (const auto &entry : entries)
            names.append(entry->visibleName());
        return names;
    }

    QLocale m_previousLocale;
};

TEST_F(EntryOrderingTest, EachOrderWithFoldersFirst)
{
    const auto folderB = addFolder(QStringLiteral("b folder"));
    const auto folderA = addFolder(QStringLiteral("A folder"));
    // Newer than any document here, and still this folder is expected after "A folder": dates play
    // no part among folders.
    folderB->setLastModified(999999);
    // Shares its creation time of 50 with the next document, so DateCreated has to decide between
    // them by the last change, 100 against 900.
    const auto old = addDocument({.name = QStringLiteral("old"),
                                  .lastModified = 100,
                                  .createdTime = 50,
                                  .lastOpened = 300,
                                  .pageCount = 30});
    const auto fresh = addDocument({.name = QStringLiteral("fresh"),
                                    .lastModified = 900,
                                    .createdTime = 50,
                                    .lastOpened = 200,
                                    .pageCount = 3});
    const auto uncreated = addDocument({.name = QStringLiteral("uncreated"),
                                        .lastModified = 500,
                                        .lastOpened = 100,
                                        .pageCount = 10});
    // Folders and documents are mixed and in none of the sorted orders. The row for the unknown
    // order 17 expects exactly this sequence, which shows that the list was left alone.
    const LibraryView::EntryList entries {old, folderB, fresh, folderA, uncreated};

    // The three documents differ in the values that matter, so the rows tell the orders apart.
    // Page counts of 30, 10 and 3 give old, uncreated, fresh, while opening times of 300, 200 and
    // 100 give old, fresh, uncreated.
    const struct
    {
        SortOrder order;
        QStringList expected;
    } rows[] = {
        {SortOrder::LastModifiedDate, {"A folder", "b folder", "fresh", "uncreated", "old"}},
        {SortOrder::Size, {"A folder", "b folder", "old", "uncreated", "fresh"}},
        {SortOrder::Alphabetically, {"A folder", "b folder", "fresh", "old", "uncreated"}},
        {SortOrder::RecentlyOpenedDate, {"A folder", "b folder", "old", "fresh", "uncreated"}},
        // Equal creation times fall back to the newest change; no creation time goes last.
        {SortOrder::DateCreated, {"A folder", "b folder", "fresh", "old", "uncreated"}},
        {static_cast<SortOrder>(17), {"old", "b folder", "fresh", "A folder", "uncreated"}},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(sortedNames(entries, row.order), row.expected)
            << "sort order " << static_cast<int>(row.order);
    }
}

// Plain character order would get each pair wrong: "1" comes before "9", "B" before "a", and "P"
// before "p".
TEST_F(EntryOrderingTest, NamesCompareNumericallyAndWithoutCase)
{
    const struct
    {
        const char *first;
        const char *second;
    } rows[] = {
        {"Note 9", "Note 10"},
        {"apple", "Banana"},
        {"page 2 of 3", "Page 12 of 3"},
    };
    for (const auto &row : rows) {
        // The name expected second goes in first. Were the two found equal, the stable sort would
        // leave them reversed and the check would fail.
        const auto a = addDocument({.name = QString::fromUtf8(row.second)});
        const auto b = addDocument({.name = QString::fromUtf8(row.first)});
        EXPECT_EQ(sortedNames({a, b}, SortOrder::Alphabetically),
                  (QStringList {QString::fromUtf8(row.first), QString::fromUtf8(row.second)}))
            << row.first << " before " << row.second;
    }
}

// The orders must be strict weak orders: with a cycle std::sort may leave its range. Every
// ordering of a shuffled list must be the same sorted list, with no entry lost.
TEST_F(EntryOrderingTest, ShuffledInputsSortAlike)
{
    LibraryView::EntryList entries;
    // Makes 5 folders, at indexes 0, 5, 10, 15 and 20, and 19 documents. The small remainders
    // repeat names, times and page counts, so that many entries tie.
    for (int index = 0; index < 24; ++index) {
        if (index % 5 == 0) {
            entries.append(addFolder(QStringLiteral("folder %1").arg(index % 3)));
        } else {
            entries.append(addDocument({.name = QStringLiteral("doc %1").arg(index % 7),
                                        .lastModified = 1000 + (index % 4),
                                        .pageCount = index % 3}));
        }
    }
    // Two orders by number and one by name cover both branches of the comparator.
    for (const SortOrder order :
         {SortOrder::LastModifiedDate, SortOrder::Size, SortOrder::Alphabetically}) {
        LibraryView::EntryList reference = entries;
        libraryordering::sortEntries(reference, order);
        // A fixed seed repeats the same shuffles from run to run, and the generator starts anew
        // for each order. The seed variable below only counts the rounds.
        std::mt19937 random(7);
        for (int seed = 0; seed < 20; ++seed) {
            // Each round shuffles a copy of the original list and not the result of the round
            // before.
            LibraryView::EntryList shuffled = entries;
            std::shuffle(shuffled.begin(), shuffled.end(), random);
            libraryordering::sortEntries(shuffled, order);
            // The assertion ends the test here on a wrong size, before the element checks below.
            ASSERT_EQ(shuffled.size(), reference.size());
            for (qsizetype index = 0; index + 1 < shuffled.size(); ++index) {
                LibraryView::EntryList pair {shuffled[index + 1], shuffled[index]};
                libraryordering::sortEntries(pair, order);
                // Adjacent entries are in order: sorting the swapped pair restores them
                // or finds them equivalent.
                EXPECT_TRUE(pair[0] == shuffled[index] || pair[1] == shuffled[index])
                    << "order " << int(order) << " seed " << seed << " at " << index;
            }
            // Sorting by pointer puts both lists into one common order, so the comparison tells
            // only whether the same entries are present. An entry lost, doubled or left null by
            // the sort would show, while a different order of tied entries does not.
            std::sort(shuffled.begin(), shuffled.end());
            LibraryView::EntryList sortedReference = reference;
            std::sort(sortedReference.begin(), sortedReference.end());
            EXPECT_EQ(shuffled, sortedReference) << "order " << int(order) << " seed " << seed;
        }
    }
}

// The input has the folder last and the older document first, so both rules must act: the folder
// moves to the front, and the document changed at 20 passes the one changed at 10.
TEST_F(EntryOrderingTest, RecentsListDocumentsNewestFirstAfterFolders)
{
    const auto folder = addFolder(QStringLiteral("a"));
    const auto older = addDocument({.name = QStringLiteral("b"), .lastModified = 10});
    const auto newer = addDocument({.name = QStringLiteral("c"), .lastModified = 20});
    LibraryView::EntryList entries {older, newer, folder};
    libraryordering::sortRecents(entries);
    EXPECT_EQ(entries, (LibraryView::EntryList {folder, newer, older}));
}

} // namespace
