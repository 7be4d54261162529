/*
 * Drives a folder navigator and a search over the same kind of in-memory library and compares the
 * names they list. The fixtures fill the library first and attach it to the view last, after sort
 * order and filter are set. Tests then change the view through its setters and call updateNow
 * before reading idList, since the list is refreshed by an update, while the current directory,
 * filter and path are read straight after the call that changes them.
 */
#include "libraryview/librarynavigator.h"
#include "libraryview/librarysearch.h"

#include "libraryview-test-support.h"

#include <QSignalSpy>

namespace {

using libraryviewtest::DocumentTraits;
using Filter = LibraryView::Filter;
using Filters = LibraryView::Filters;

class LibraryNavigatorTest : public libraryviewtest::LibraryViewTest
{
protected:
    // Builds A at the root with B inside it, "in B" inside B and "at top" beside A. The closing
    // updateNow means tests start from a list that is already filled.
    void SetUp() override
    {
        folderA = addFolder(QStringLiteral("A"));
        folderB = addFolder(QStringLiteral("B"), folderA->id());
        inB = addDocument({.name = QStringLiteral("in B")}, folderB->id());
        atTop = addDocument({.name = QStringLiteral("at top")});
        navigator.setSortOrder(LibraryView::SortOrder::Alphabetically);
        navigator.setFilter(Filter::AllEntries);
        navigator.setLibrary(library.get());
        navigator.updateNow();
    }

    QStringList pathNames() const { return navigator.pathNames(); }

    std::shared_ptr<Collection> folderA;
    std::shared_ptr<Collection> folderB;
    std::shared_ptr<Document> inB;
    std::shared_ptr<Document> atTop;
    LibraryNavigator navigator;
};

TEST_F(LibraryNavigatorTest, NavigatingToADocumentOpensItsFolder)
{
    navigator.navigateTo(inB->id());
    // SetUp chose AllEntries, so this also shows that navigating to a document replaces the filter
    // with plain Documents.
    EXPECT_EQ(navigator.filter(), Filters(Filter::Documents));
    EXPECT_EQ(navigator.currentDirectoryId(), folderB->id());
    // The path runs from the root down, and the root is the empty id, shown as "My files". For "in
    // B" that gives three steps: root, A, B. The document itself is not part of it.
    EXPECT_EQ(navigator.pathIds(), (QList<entry::Id> {entry::Id(), folderA->id(), folderB->id()}));
    EXPECT_EQ(pathNames(), (QStringList {"My files", "A", "B"}));
    navigator.updateNow();
    EXPECT_EQ(namesOf(navigator.idList()), QStringList {"in B"});
}

TEST_F(LibraryNavigatorTest, NavigatingUp)
{
    navigator.navigateTo(folderB->id());
    navigator.navigateUp();
    EXPECT_EQ(navigator.currentDirectoryId(), folderA->id());
    navigator.navigateUp();
    EXPECT_TRUE(navigator.currentDirectoryId().isEmpty());
    // Going up from the root is harmless: the directory id stays empty.
    navigator.navigateUp();
    EXPECT_TRUE(navigator.currentDirectoryId().isEmpty());

    // The trash has no place in the A/B tree, so going up from it leads to the root, with the
    // filter back at Documents.
    navigator.setCurrentDirectoryId(entry::Id("trash"));
    navigator.navigateUp();
    EXPECT_TRUE(navigator.currentDirectoryId().isEmpty());
    EXPECT_EQ(navigator.filter(), Filters(Filter::Documents));

    // The directory is already the root here, so going up only drops Pinned from the filter.
    navigator.setFilter(Filters(Filter::Documents) | Filter::Pinned);
    navigator.navigateUp();
    EXPECT_EQ(navigator.filter(), Filters(Filter::Documents));
}

TEST_F(LibraryNavigatorTest, FilteredViewsHaveNoPath)
{
    for (const Filters filter :
         {Filters(Filter::Documents) | Filter::Tags, Filters(Filter::Documents) | Filter::Pinned}) {
        navigator.navigateTo(folderB->id());
        navigator.setFilter(filter);
        // B is current and would give a path of three ids, but with Tags or Pinned in the filter
        // one empty id remains. Its name is empty too, not "My files".
        EXPECT_EQ(navigator.pathIds(), QList<entry::Id> {entry::Id()}) << int(filter);
        EXPECT_EQ(pathNames(), QStringList {QString()}) << int(filter);
    }
}

TEST_F(LibraryNavigatorTest, SameDirectoryAgainChangesNothing)
{
    navigator.navigateTo(folderA->id());
    // The spies are made after the first navigation, so they count only what the repeated call
    // emits.
    QSignalSpy directorySpy(&navigator, &LibraryView::currentDirectoryChanged);
    QSignalSpy pathSpy(&navigator, &LibraryNavigator::pathChanged);
    navigator.setCurrentDirectoryId(folderA->id());
    EXPECT_EQ(directorySpy.size(), 0);
    EXPECT_EQ(pathSpy.size(), 0);
}

TEST_F(LibraryNavigatorTest, SubtreeListsEachFolderAfterItsContent)
{
    // With the parent ignored, the listing reaches below the direct children of A: "in B" lies one
    // level deeper, in B.
    navigator.setIgnoreParent(true);
    navigator.setSortOrder(static_cast<LibraryView::SortOrder>(99));
    navigator.setCurrentDirectoryId(folderA->id());
    navigator.updateNow();
    // What B holds comes before B itself, and A, the directory being listed, is left out.
    EXPECT_EQ(namesOf(navigator.idList()), (QStringList {"in B", "B"}));
}

TEST_F(LibraryNavigatorTest, MovingModeListsFoldersOnly)
{
    navigator.setFilter(Filter::Documents);
    navigator.setIsMoving(true);
    navigator.updateNow();
    // "at top" lies in the root and matches Documents, yet it is not listed while moving. With
    // Collections the root shows A, but not B, which is nested in it.
    EXPECT_TRUE(navigator.idList().isEmpty());
    navigator.setFilter(Filter::Collections);
    navigator.updateNow();
    EXPECT_EQ(namesOf(navigator.idList()), QStringList {"A"});
}

TEST_F(LibraryNavigatorTest, DeletedCurrentFolderFallsBackToTheRoot)
{
    navigator.setFilter(Filter::Documents);
    navigator.navigateTo(folderB->id());
    QSignalSpy directorySpy(&navigator, &LibraryView::currentDirectoryChanged);
    ASSERT_TRUE(library->purgeEntry(inB->id()));
    ASSERT_TRUE(library->purgeEntry(folderB->id()));
    navigator.updateNow();
    // The spy covers both purges and the update, so the fallback may signal just once. The same
    // update already lists the root, hence "at top".
    EXPECT_TRUE(navigator.currentDirectoryId().isEmpty());
    EXPECT_EQ(directorySpy.size(), 1);
    EXPECT_EQ(namesOf(navigator.idList()), QStringList {"at top"});
}

TEST_F(LibraryNavigatorTest, InvalidTargetIsRefused)
{
    navigator.navigateTo(folderA->id());
    navigator.navigateTo(entry::Id("no-such-entry"));
    // An id unknown to the library leaves the navigator where it was, in A.
    EXPECT_EQ(navigator.currentDirectoryId(), folderA->id());
}

class LibrarySearchTest : public libraryviewtest::LibraryViewTest
{
protected:
    void SetUp() override
    {
        // The folder's name contains "report" as well. It must not turn up in the results because
        // the filter below admits documents only. Its document shows that the search goes down
        // into folders.
        const auto folder = addFolder(QStringLiteral("Reports folder"));
        addDocument({.name = QStringLiteral("annual REPORT"), .lastModified = 5}, folder->id());
        addDocument({.name = QStringLiteral("Report"), .lastModified = 4});
        addDocument({.name = QStringLiteral("prep notes"), .lastModified = 3});
        addDocument({.name = QStringLiteral("Notes"), .lastModified = 2});
        addDocument({.name = QStringLiteral("Diary"), .lastModified = 9});
        search.setFilter(Filter::Documents);
        search.setSortOrder(LibraryView::SortOrder::Alphabetically);
        search.setLibrary(library.get());
    }

    QStringList run()
    {
        search.updateNow();
        return namesOf(search.idList());
    }

    LibrarySearch search;
};

TEST_F(LibrarySearchTest, TermsRecentsAndLimits)
{
    // The rows share one search object, so each sets the term, the recents switch and the maximum
    // anew. A maximum of -1 sets no limit, while 0 allows no results. Matches are sorted
    // alphabetically without regard to case, but recents go by modification time: 9, 5 and 4 give
    // "Diary", "annual REPORT", "Report".
    const struct
    {
        const char *name;
        QString term;
        bool recents;
        int maximum;
        QStringList expected;
    } rows[] = {
        {"term in any case, whole tree", "report", true, -1, {"annual REPORT", "Report"}},
        {"term inside a word", "rep", true, -1, {"annual REPORT", "prep notes", "Report"}},
        {"recents newest first", "", true, 3, {"Diary", "annual REPORT", "Report"}},
        {"everything without recents",
         "",
         false,
         -1,
         {"annual REPORT", "Diary", "Notes", "prep notes", "Report"}},
        {"no results allowed", "report", true, 0, {}},
    };
    for (const auto &row : rows) {
        search.setSearchTerm(row.term);
        search.setShowRecentsIfTermEmpty(row.recents);
        search.setMaximumResults(row.maximum);
        EXPECT_EQ(run(), row.expected) << row.name;
        EXPECT_EQ(search.entryIds().size(), row.expected.size()) << row.name;
    }
}

TEST_F(LibrarySearchTest, ReorderedRecentsShowTheNewOrder)
{
    // No term is set and the recents switch is untouched, so this relies on a new search showing
    // recents.
    search.setMaximumResults(2);
    EXPECT_EQ(run(), (QStringList {"Diary", "annual REPORT"}));
    EXPECT_EQ(search.entryIds().size(), 2);
    for (const auto &entry : library->rootCollection()->descendants()) {
        // Raising "Notes" from 2 to 100 puts it ahead of "Diary" at 9. With room for two, "annual
        // REPORT" at 5 drops out.
        if (entry->visibleName() == QStringLiteral("Notes"))
            entry->setLastModified(100);
    }
    EXPECT_EQ(run(), (QStringList {"Notes", "Diary"}));
    EXPECT_EQ(search.entryIds().first(), search.idList().first().toString());
}

TEST_F(LibrarySearchTest, InvalidRootStillReports)
{
    search.setSearchTerm(QStringLiteral("x"));
    search.setCurrentDirectoryId(entry::Id("no-such-folder"));
    // Made after the setters, the spy counts only the signal of the update in run. It must come
    // even though the result is empty, so that listeners learn the search has ended.
    QSignalSpy spy(&search, &LibraryView::entryIdsChanged);
    EXPECT_TRUE(run().isEmpty());
    EXPECT_EQ(spy.size(), 1);
}

} // namespace
