/*
 * Checks moving, trashing, restoring and deleting entries in a small tree of folders and notebooks
 * that is built anew for each test. The controller is given lists of ids; the outcome is read back
 * from the library's entries, from signals and from the log. A list may succeed in part: the call
 * then returns false although some entries were moved or deleted. Deleting works only on what
 * already lies under the trash, so those tests trash their entries first.
 */
#include "librarycontroller-test-support.h"

#include "testsupport/category-log.h"
#include "testsupport/qstring-print.h"

#include <QSignalSpy>

#include <algorithm>

using namespace pefm::libs::library;
using librarytest::LibraryControllerTest;

namespace {

class LibraryMoveTest : public LibraryControllerTest
{
protected:
    // "My files" holds folder A with folder B inside it, B holds a notebook, and a second
    // notebook lies at the top.
    void SetUp() override
    {
        // The base set-up comes first because the write helpers belong to it, and start() comes
        // last so that the library finds the whole tree. Folder B needs the id of A, which fixes
        // the order in between.
        LibraryControllerTest::SetUp();
        folderA = writeFolder(QStringLiteral("A"));
        folderB = writeFolder(QStringLiteral("B"), folderA);
        inner = writeDocument(QStringLiteral("Inner"), folderB);
        top = writeDocument(QStringLiteral("Top"));
        start();
    }

    // Uses the entry without a null check, as does trashed(), so the id must be in the library.
    entry::Id parentOf(const entry::Id &id) { return library->entry(id)->parentId(); }
    bool trashed(const entry::Id &id) { return library->entry(id)->isTrashed(); }

    entry::Id folderA, folderB, inner, top;
};

TEST_F(LibraryMoveTest, MovesIntoAFolderAndSaysSo)
{
    QSignalSpy moved(controller.get(), &LibraryController::entryMoved);
    QSignalSpy changed(library.get(), &Library::changed);
    EXPECT_TRUE(controller->moveEntries({top}, folderB));
    EXPECT_EQ(parentOf(top), folderB);
    // The entry has to be listed by the new parent and gone from the old one; a correct parentId
    // alone would not show a stale child list.
    EXPECT_TRUE(folderOf(folderB)->contains(library->entry(top)));
    EXPECT_FALSE(library->rootCollection()->contains(library->entry(top)));
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.at(0).at(0).toString(), top.toString());
    // Only a lower bound, since how often the library reports a change during one move is not
    // fixed here.
    EXPECT_GE(changed.size(), 1);
    EXPECT_EQ(library->entry(top)->lockLevel(), 0);
    EXPECT_EQ(folderOf(folderB)->lockLevel(), 0);

    // Into the folder that already holds it: a move all the same.
    EXPECT_TRUE(controller->moveEntries({top}, folderB));
    EXPECT_EQ(moved.size(), 2);
}

// One refused move. The entry and the target are given as short names, because the ids of the
// fixture exist only at run time.
struct RefusedMoveCase
{
    const char *name;
    const char *entry;
    const char *target;
    // The exact log line. It tells the reasons for refusal apart, as the return value is false for
    // each of them.
    const char *debugLine;
};

void PrintTo(const RefusedMoveCase &row, std::ostream *out)
{
    *out << row.name << " (" << row.entry << " into " << row.target << ")";
}

class RefusedMoveTest : public LibraryMoveTest,
                        public ::testing::WithParamInterface<RefusedMoveCase>
{ };

TEST_P(RefusedMoveTest, LeavesTheTreeAsItWas)
{
    const RefusedMoveCase &row = GetParam();
    // Turns the names of a row into ids. A name it does not know is used as the id itself, so
    // "missing" leads to no entry.
    const auto pick = [&](const QString &name) {
        if (name == "A")
            return folderA;
        if (name == "B")
            return folderB;
        if (name == "top")
            return top;
        if (name == "trash")
            return library->trashId();
        if (name == "root")
            return entry::Id();
        return entry::Id(name);
    };
    const entry::Id entryId = pick(QString::fromLatin1(row.entry));
    const entry::Id targetId = pick(QString::fromLatin1(row.target));
    // Not every row names an entry that can be looked up, so the parent is read only if there is
    // one.
    const entry::Id parentBefore = library->entry(entryId) ? parentOf(entryId) : entry::Id();
    qztest::CategoryLogCapture log("qz.library.controller", true);
    QSignalSpy moved(controller.get(), &LibraryController::entryMoved);
    EXPECT_FALSE(controller->moveEntries({entryId}, targetId));
    EXPECT_EQ(moved.size(), 0);
    if (library->entry(entryId)) {
        EXPECT_EQ(parentOf(entryId), parentBefore);
    }
    EXPECT_TRUE(librarytest::loggedLine(log, QString::fromUtf8(row.debugLine))) << row.debugLine;
}

// Moving A into B would close a loop, since B lies inside A. In "intoADocument" the notebook is
// its own target, yet "Invalid target.." is expected and not the ancestor message, so the kind of
// target has to be checked first.
INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedMoveTest,
    ::testing::Values(
        RefusedMoveCase {"intoItself", "A", "A", "Invalid move, target is an ancestor of source."},
        RefusedMoveCase {"intoItsOwnSubfolder", "A", "B",
                         "Invalid move, target is an ancestor of source."},
        RefusedMoveCase {"theTrashItself", "trash", "A",
                         "Invalid move, source entry is not movable..."},
        RefusedMoveCase {"theRoot", "root", "A", "Invalid move, source entry is not movable..."},
        RefusedMoveCase {"intoADocument", "top", "top", "Invalid target.."},
        RefusedMoveCase {"intoNothing", "top", "missing", "Invalid target.."}),
    [](const auto &info) { return info.param.name; });

TEST_F(LibraryMoveTest, AnEntryLockedElsewhereStaysAndTheOthersMove)
{
    const auto holder = holdElsewhere(top);
    // The locked entry stands first in the list, so its failure must not end the work on the rest.
    // False here means "not all", not "nothing".
    EXPECT_FALSE(controller->moveEntries({top, folderA}, library->trashId()));
    EXPECT_TRUE(parentOf(top).isEmpty());
    EXPECT_TRUE(trashed(folderA));
    EXPECT_EQ(library->entry(top)->lockLevel(), 0);
}

TEST_F(LibraryMoveTest, TrashingAFolderTrashesWhatItHoldsAndRestoringGoesToMyFiles)
{
    QSignalSpy trashedSpy(library.get(), &Library::entriesTrashed);
    QSignalSpy restoredSpy(library.get(), &Library::entriesRestored);
    // Only A is moved. B and the notebook keep their places below it and count as trashed because
    // A is.
    EXPECT_TRUE(controller->moveEntriesToTrash({folderA}));
    EXPECT_EQ(parentOf(folderA), library->trashId());
    EXPECT_TRUE(trashed(folderA));
    EXPECT_TRUE(trashed(folderB));
    EXPECT_TRUE(trashed(inner));
    ASSERT_EQ(trashedSpy.size(), 1);
    // The signal names only the entries that were asked for, not what lies inside them.
    EXPECT_EQ(trashedSpy.at(0).at(0).value<QList<entry::Id>>(), QList<entry::Id> {folderA});

    // Trashed from inside B, the notebook comes back to "My files", not to B.
    ASSERT_TRUE(controller->moveEntries({inner}, library->trashId()));
    EXPECT_TRUE(controller->restoreEntriesFromTrash({inner}));
    EXPECT_TRUE(parentOf(inner).isEmpty());
    EXPECT_FALSE(trashed(inner));
    ASSERT_EQ(restoredSpy.size(), 1);
    EXPECT_EQ(restoredSpy.at(0).at(0).value<QList<entry::Id>>(), QList<entry::Id> {inner});
}

// An empty list is a success and not an error. Of the four calls just one reports trashing and one
// restoring, so those signals come even with nothing to do.
TEST_F(LibraryMoveTest, EmptyListsSucceedAndStillSignal)
{
    QSignalSpy trashedSpy(library.get(), &Library::entriesTrashed);
    QSignalSpy restoredSpy(library.get(), &Library::entriesRestored);
    EXPECT_TRUE(controller->moveEntries({}, folderA));
    EXPECT_TRUE(controller->moveEntriesToTrash({}));
    EXPECT_TRUE(controller->restoreEntriesFromTrash({}));
    EXPECT_TRUE(controller->deleteEntries({}));
    EXPECT_EQ(trashedSpy.size(), 1);
    EXPECT_EQ(restoredSpy.size(), 1);
}

TEST_F(LibraryMoveTest, DeletingATrashedFolderGoesContentsFirst)
{
    ASSERT_TRUE(controller->moveEntriesToTrash({folderA}));
    QList<entry::Id> order;
    // The signal comes before an entry is removed, so its id can still be read here.
    QObject::connect(library.get(), &Library::aboutToDeleteEntry, library.get(),
                     [&](const std::shared_ptr<Entry> &entry) { order.append(entry->id()); });
    EXPECT_TRUE(controller->deleteEntries({folderA}));
    // Deepest first: the notebook, then B, then A. The other way round, an entry would for a while
    // have a parent that no longer exists.
    EXPECT_EQ(order, (QList<entry::Id> {inner, folderB, folderA}));
    EXPECT_EQ(library->entry(folderA), nullptr);
    EXPECT_EQ(library->entry(inner), nullptr);
}

TEST_F(LibraryMoveTest, DeletingRefusesWhatIsOutsideTheTrash)
{
    qztest::CategoryLogCapture log("qz.library.controller");
    // Both bad ids go into one call, and both messages are expected, so the first refusal must not
    // keep the second id from being looked at.
    EXPECT_FALSE(controller->deleteEntries({top, entry::Id("missing")}));
    EXPECT_NE(library->entry(top), nullptr);
    EXPECT_TRUE(exists(top.toString() + QStringLiteral(".metadata")));
    const auto messages = log.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        QStringLiteral("Tried to delete an entry not located under trash %1")
                            .arg(top.toString())),
              messages.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        QStringLiteral("Trying to delete an entry which does not exist missing")),
              messages.end());
}

TEST_F(LibraryMoveTest, DeletingTheTrashEmptiesItButReportsTheTrashItself)
{
    ASSERT_TRUE(controller->moveEntriesToTrash({top, folderA}));
    // False although the contents are deleted, because the trash was named too and cannot be
    // removed itself. A caller must not read this as "nothing was deleted".
    EXPECT_FALSE(controller->deleteEntries({library->trashId()}));
    EXPECT_EQ(library->entry(top), nullptr);
    EXPECT_EQ(library->entry(folderA), nullptr);
    EXPECT_NE(library->entry(library->trashId()), nullptr);
    EXPECT_FALSE(library->trashCollection()->hasChildren());
}

} // namespace
