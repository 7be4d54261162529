/*
 * Checks how a library builds its tree of entries from a folder and keeps it through loading,
 * appending, clearing and moving. Some tests write metadata files and let init() load them through
 * the event loop, waiting for isReady(). Others build entries in memory and hand them over with
 * setThreadedLoadResults() for a full load or setThreadedAppendResults() for a single entry, which
 * fixes the order of arrival exactly. The two routes treat a missing parent differently, and
 * several tests rest on that. Signal spies and captured log messages show what the library
 * announced and how often.
 */
#include "library-test-support.h"

#include "entry/qmlentrywrapper.h"

#include "entryfile/entry-files.h"

#include "filesystem/file-locker.h"

#include "testsupport/category-log.h"
#include "testsupport/qstring-print.h"

#include <QSignalSpy>

#include <ostream>
#include <string>

using namespace pefm::libs::library;
using entrytest::waitUntil;
using librarytest::LibraryTest;

namespace {

// Adds nothing to the base; it gives these tests a suite name of their own.
class LibraryTreeTest : public LibraryTest
{ };

// The root has the empty id, the other two the ids "trash" and "templates". All three can be
// looked up in a library loaded from an empty folder, which still counts as empty, and no metadata
// file is written for the trash.
TEST_F(LibraryTreeTest, FixedFoldersExistOnlyInMemory)
{
    auto library = loadLibrary();
    EXPECT_EQ(library->entry(entry::Id()).get(), library->rootCollection());
    EXPECT_EQ(library->entry(entry::Id("trash")).get(), library->trashCollection());
    EXPECT_EQ(library->entry(entry::Id("templates"))->visibleName(), QStringLiteral("Templates"));
    EXPECT_EQ(library->rootCollection()->visibleName(), QStringLiteral("My files"));
    EXPECT_EQ(library->trashCollection()->visibleName(), QStringLiteral("Trash"));
    for (const char *fixed : {"", "trash", "templates"})
        EXPECT_TRUE(library->parentIdForId(entry::Id(fixed)).isEmpty()) << fixed;
    EXPECT_TRUE(library->isEmpty());
    EXPECT_TRUE(library->trashCollection()->isTrashed());
    EXPECT_FALSE(exists(QStringLiteral("trash.metadata")));
}

TEST_F(LibraryTreeTest, AnEmptyFolderBecomesReadyOnce)
{
    auto library = makeLibrary();
    // Attached before init(), so that no change of readiness can be missed.
    QSignalSpy ready(library.get(), &Library::readyChanged);
    ASSERT_TRUE(library->init());
    ASSERT_TRUE(waitUntil([&] { return library->isReady(); }));
    EXPECT_EQ(ready.size(), 1);
    EXPECT_EQ(ready.first().first().toBool(), true);
}

TEST_F(LibraryTreeTest, LoadPlacesEveryEntryUnderItsParent)
{
    const entry::Id folder = writeFolder(QStringLiteral("Box"));
    const entry::Id inFolder = writeDocument(QStringLiteral("Inside"), folder);
    const entry::Id top = writeDocument(QStringLiteral("Top"));
    // The parent is a fresh id for which no file exists, which makes this entry an orphan.
    const entry::Id orphan
        = writeDocument(QStringLiteral("Lost"), entry::Id(entry::createUuidString()));
    // Stored with the folder as its parent, but templates are placed under the fixed templates
    // folder whatever their metadata says.
    const entry::Id templ = writeEntry(QStringLiteral("TemplateType"), QStringLiteral("T"), folder);
    const entry::Id trashed = writeDocument(QStringLiteral("Gone"), entry::Id("trash"));
    auto library = loadLibrary();

    EXPECT_EQ(library->entry(inFolder)->parent()->id(), folder);
    EXPECT_EQ(library->entry(top)->parent().get(), library->rootCollection());
    EXPECT_EQ(library->entry(templ)->parent()->id(), entry::Id("templates"));
    EXPECT_EQ(library->entry(trashed)->parent().get(), library->trashCollection());
    EXPECT_TRUE(library->entry(trashed)->isTrashed());
    // A parent that never arrived: under the root, its parent id reads empty, the stored one
    // stays.
    const auto lost = library->entry(orphan);
    EXPECT_EQ(lost->parent().get(), library->rootCollection());
    EXPECT_TRUE(library->parentIdForId(orphan).isEmpty());
    EXPECT_FALSE(lost->metadataParentId().isEmpty());
    EXPECT_TRUE(lost->isMarkedAsOrphan());
    // Inside, Top, Lost and Gone: the orphan and the trashed document count, the folder and the
    // template do not.
    EXPECT_EQ(library->documents().size(), 4u);
}

// The child comes first in the list, at a time when its parent is not yet known to the library. It
// must not stay under the root or keep an orphan mark once the whole list has been taken in.
TEST_F(LibraryTreeTest, AChildListedBeforeItsParentEndsUnderIt)
{
    auto library = loadLibrary();
    const auto folder = std::make_shared<Collection>(entry::Id(entry::createUuidString()), root());
    const auto child
        = std::make_shared<Document>(entry::Id(entry::createUuidString()), root(), crdt::Uuid());
    child->setParentId(folder->id());
    library->setThreadedLoadResults({child, folder});
    EXPECT_EQ(child->parent(), folder);
    EXPECT_FALSE(child->isMarkedAsOrphan());
    EXPECT_EQ(child->parentId(), folder->id());
}

// A content file of the old format beside a local record of the new one: an older version
// of the program wrote the document after this one had.
TEST_F(LibraryTreeTest, DowngradedDocumentsAreToldOncePerLoad)
{
    const auto downgrade = [this](const entry::Id &id) {
        writeFile(id.toString() + QStringLiteral(".content"), R"({"formatVersion":1})");
        writeFile(id.toString() + QStringLiteral(".local"), R"({"contentFormatVersion":2})");
    };
    downgrade(writeDocument(QStringLiteral("One")));
    downgrade(writeDocument(QStringLiteral("Two")));
    // Has neither a content file nor a local record, so it plays no part in the first notice and
    // can be downgraded later.
    const entry::Id current = writeDocument(QStringLiteral("Current"));

    auto library = makeLibrary();
    QSignalSpy downgrades(library.get(), &Library::downgradeDetected);
    ASSERT_TRUE(library->init());
    ASSERT_TRUE(waitUntil([&] { return library->isReady(); }));
    EXPECT_EQ(downgrades.size(), 1) << "one notice for the whole load";

    // The same document loaded again, after an older version changed it once more.
    QCoreApplication::processEvents();
    // Counted after pending events have run, so that a late signal of the first load is not
    // mistaken for the one expected below.
    const int before = downgrades.size();
    ASSERT_TRUE(library->entry(current));
    downgrade(current);
    // Loads this single entry again although the library already holds its id; the notice is given
    // per load, so a second one is due.
    Q_EMIT library->requestLoadEntry(current);
    EXPECT_TRUE(waitUntil([&] { return downgrades.size() == before + 1; }));
}

// Unlike a full load, which marks an orphan and reads its parent id as empty, an appended entry
// keeps reporting the missing parent's id and stays unmarked. It is shown under the root
// meanwhile, as the parent may still arrive.
TEST_F(LibraryTreeTest, AnAppendedOrphanWaitsUnmarked)
{
    auto library = loadLibrary();
    const auto child
        = std::make_shared<Document>(entry::Id(entry::createUuidString()), root(), crdt::Uuid());
    const entry::Id missingParent(entry::createUuidString());
    child->setParentId(missingParent);
    library->setThreadedAppendResults(child);
    EXPECT_EQ(child->parent().get(), library->rootCollection());
    EXPECT_FALSE(child->isMarkedAsOrphan());
    EXPECT_EQ(library->parentIdForId(child->id()), missingParent);
}

TEST_F(LibraryTreeTest, ASecondObjectForAnIdChangesNothing)
{
    auto library = loadLibrary();
    const entry::Id id(entry::createUuidString());
    const auto first = std::make_shared<Document>(id, root(), crdt::Uuid());
    const auto second = std::make_shared<Document>(id, root(), crdt::Uuid());
    // Registering the object and placing it in the tree are two steps; both are needed for the
    // first object to have a parent that the second could disturb.
    library->insertExistingEntry(first);
    library->attachToParent(first, Library::OrphanType::Transient);
    // Created after the first object is in place, so anything it records comes from the second.
    QSignalSpy added(library.get(), &Library::entryAdded);
    // Called on the library's own thread, the hand-over is taken at once.
    library->setThreadedAppendResults(second);
    EXPECT_EQ(library->entry(id), first);
    EXPECT_TRUE(added.isEmpty());
    // The tree still shows the first object.
    EXPECT_EQ(first->parent().get(), library->rootCollection());
    EXPECT_EQ(second->parent(), nullptr);
}

// Held results stay out of the tree, the library stays loading; a single entry loaded
// while they wait is not lost behind the full load, and releasing takes both in at once.
TEST_F(LibraryTreeTest, HeldLoadResultsEnterTheTreeWhenReleased)
{
    const entry::Id listed = writeDocument(QStringLiteral("Listed"));
    auto library = makeLibrary();
    // Has to precede init(), or the results could enter the tree before they are held.
    library->holdLoadResults();
    ASSERT_TRUE(library->init());
    const auto single
        = std::make_shared<Document>(entry::Id(entry::createUuidString()), root(), crdt::Uuid());
    library->setThreadedAppendResults(single);
    QSignalSpy ready(library.get(), &Library::readyChanged);
    QSignalSpy progress(library.get(), &Library::loadProgress);
    // The last progress comes just before the full load's results, which then wait.
    ASSERT_TRUE(waitUntil([&] {
        return !progress.isEmpty() && progress.last().at(0).toInt() == 1
            && progress.last().at(1).toInt() == 1;
    }));
    // This wait is meant to run out: for 200 ms the library must neither announce a change of
    // readiness nor show an entry.
    EXPECT_FALSE(waitUntil([&] { return !ready.isEmpty() || !library->isEmpty(); }, 200));
    EXPECT_EQ(library->entry(single->id()), nullptr);
    library->releaseLoadResults();
    // At once when the results were waiting (a loader slower than the wait above hands them
    // over after the release).
    EXPECT_TRUE(waitUntil([&] { return library->isReady(); }));
    EXPECT_EQ(ready.size(), 1);
    ASSERT_NE(library->entry(listed), nullptr);
    EXPECT_EQ(library->entry(single->id()), single);
    EXPECT_EQ(single->parent().get(), library->rootCollection());
    // Released, results go in as they come.
    library->releaseLoadResults();
    const auto later
        = std::make_shared<Document>(entry::Id(entry::createUuidString()), root(), crdt::Uuid());
    library->setThreadedAppendResults(later);
    EXPECT_EQ(library->entry(later->id()), later);
}

// The folder is on disk under the fixed id before the load. Asking for the meeting notes id
// returns that folder, and the silent collectionCreated signal shows that no second one was made.
TEST_F(LibraryTreeTest, TheMeetingNotesFolderIsFoundByItsId)
{
    writeEntry(QStringLiteral("CollectionType"), QStringLiteral("Meeting Notes"), {},
               Library::meetingNotesFolderId());
    auto library = loadLibrary();
    QSignalSpy created(library.get(), &Library::collectionCreated);
    EXPECT_EQ(library->meetingNotesId(), Library::meetingNotesFolderId());
    EXPECT_TRUE(created.isEmpty());
}

// The two refusals have different warnings: the first while the load is pending, the second once
// it is done. The refused call does not disturb the load, which still reaches Ready.
TEST_F(LibraryTreeTest, InitIsRefusedWhilePendingAndWhenReady)
{
    auto library = makeLibrary();
    qztest::CategoryLogCapture log("qz.library");
    ASSERT_TRUE(library->init());
    EXPECT_FALSE(library->init());
    ASSERT_TRUE(waitUntil([&] { return library->isReady(); }));
    EXPECT_FALSE(library->init());
    EXPECT_EQ(log.messages(QtWarningMsg),
              (QStringList {"Library is already in the process of being initialized",
                            "Library is already initialized"}));
}

// init() only queues the load, and no events are processed before clear(), so the load is dropped
// before it begins.
TEST_F(LibraryTreeTest, ClearBeforeTheTimerFiresStopsTheLoad)
{
    writeDocument();
    auto library = makeLibrary();
    QSignalSpy ready(library.get(), &Library::readyChanged);
    ASSERT_TRUE(library->init());
    qztest::CategoryLogCapture log("qz.library");
    library->clear();
    EXPECT_EQ(log.messages(QtWarningMsg), QStringList {"abort queued load()"});
    // Events are run, time passes and events are run again: a load that had started after all
    // would get the chance to deliver its results and be noticed.
    QCoreApplication::processEvents();
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(library->state(), Library::State::Uninitialized);
    EXPECT_TRUE(ready.isEmpty());
}

TEST_F(LibraryTreeTest, ClearEmptiesTheTreeAndALaterInitLoadsAgain)
{
    const entry::Id id = writeDocument();
    auto library = loadLibrary();
    // Created once the library is Ready, so the single signal it records is the change to false
    // made by clear(). The root collection itself outlives the clearing, without children.
    QSignalSpy ready(library.get(), &Library::readyChanged);
    library->clear();
    EXPECT_TRUE(library->isEmpty());
    EXPECT_FALSE(library->rootCollection()->hasChildren());
    ASSERT_EQ(ready.size(), 1);
    EXPECT_FALSE(ready.first().first().toBool());
    ASSERT_TRUE(library->init());
    ASSERT_TRUE(waitUntil([&] { return library->isReady(); }));
    EXPECT_NE(library->entry(id), nullptr);
}

TEST_F(LibraryTreeTest, WrappersAreSharedWhileAlive)
{
    const entry::Id id = writeDocument();
    auto library = loadLibrary();
    qztest::CategoryLogCapture log("qz.library");
    // An unknown id gives null and one warning, not an empty wrapper.
    EXPECT_EQ(library->entryForId(entry::Id(entry::createUuidString())), nullptr);
    EXPECT_EQ(log.messages(QtWarningMsg).size(), 1);
    QmlEntryWrapper *first = library->entryForId(id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(library->entryForId(id), first);
    // deleteLater() only schedules the deletion, so the first wrapper still exists during the next
    // call. A wrapper about to go must not be handed out again, hence a new object is expected.
    first->deleteLater();
    QmlEntryWrapper *second = library->entryForId(id);
    EXPECT_NE(second, first);
    // Deletes the first wrapper now, without waiting for an event loop. The second must still lead
    // to the entry afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(library->entityIdForEntry(second).toString(), id.toString());
    delete second;
}

// A folder that would become its own ancestor goes to the top level and is stored there;
// with its lock held elsewhere it stays where the folder refusing it left it.
struct CycleCase
{
    // Also the suffix of the test's name, so it must be unique among the cases and free of spaces
    // and punctuation.
    const char *name;
    bool lockedElsewhere;
};

// GoogleTest finds this through the argument's namespace and prints the case readably in place of
// its raw bytes.
void PrintTo(const CycleCase &row, std::ostream *out)
{
    *out << row.name << " (locked elsewhere " << row.lockedElsewhere << ")";
}

// LibraryTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CollectionCycleTest : public LibraryTest, public ::testing::WithParamInterface<CycleCase>
{ };

TEST_P(CollectionCycleTest, MovesTheChildToTheTop)
{
    // Each names the other as its parent; A loads first, so B is the child refused.
    const entry::Id a("aaaaaaaa-0000-4000-8000-000000000000");
    const entry::Id b("bbbbbbbb-0000-4000-8000-000000000000");
    writeEntry(QStringLiteral("CollectionType"), QStringLiteral("A"), b, a);
    writeEntry(QStringLiteral("CollectionType"), QStringLiteral("B"), a, b);
    // Short timeouts keep the case with the held lock from waiting long. They are static and
    // shared by all entries, so longer ones are set again after the load, before later tests run.
    Entry::setLockTimeouts(std::chrono::milliseconds(10), std::chrono::milliseconds(10));
    // Locked in one case only, and before the load, which is when the library tries to store B's
    // new parent. It lives to the end of the test, so the lock covers the whole load.
    FileLocker holder(entry::Files::lockFilePath(b));
    if (GetParam().lockedElsewhere) {
        ASSERT_TRUE(holder.try_lock());
    }
    qztest::CategoryLogCapture log("qz.library");
    auto library = loadLibrary();
    Entry::setLockTimeouts(std::chrono::milliseconds(1000), std::chrono::milliseconds(30000));
    const auto folderA = library->entry(a);
    const auto folderB = library->entry(b);
    // Read from the file and not from the entry, since the question is whether the move was
    // stored.
    const QJsonObject storedB
        = QJsonDocument::fromJson(qztest::readFile(path(b.toString() + ".metadata"))).object();
    if (GetParam().lockedElsewhere) {
        // Without the lock nothing could be written: the file still names A as B's parent, and a
        // warning tells of the lock.
        EXPECT_EQ(storedB.value("parent").toString(), a.toString());
        EXPECT_FALSE(log.messages(QtWarningMsg).filter("Cannot acquire lock").isEmpty());
        return;
    }
    // The files say A is in B and B is in A. B goes to the top and A stays inside it, giving root,
    // B, A; B's stored parent is now empty, and the cycle is reported once.
    EXPECT_EQ(folderB->parent().get(), library->rootCollection());
    EXPECT_TRUE(folderB->parentId().isEmpty());
    EXPECT_EQ(folderA->parent(), folderB);
    EXPECT_TRUE(storedB.value("parent").toString().isEmpty());
    EXPECT_EQ(log.messages(QtInfoMsg).filter("Cycle detected").size(), 1);
}

// Runs the test as Locks/CollectionCycleTest.MovesTheChildToTheTop/free and the same with /held.
INSTANTIATE_TEST_SUITE_P(Locks, CollectionCycleTest,
                         ::testing::Values(CycleCase {"free", false}, CycleCase {"held", true}),
                         [](const auto &info) { return info.param.name; });

TEST_F(LibraryTreeTest, ExcludedFromSyncMarksListedEntriesOnce)
{
    const entry::Id a = writeDocument();
    const entry::Id b = writeDocument();
    auto library = loadLibrary();
    // The list names a twice and an id the library does not know. Neither the repetition nor the
    // unknown id does harm, and b, which is not listed, stays unmarked.
    library->onExcludedFromSyncEntriesChanged({a, a, entry::Id(entry::createUuidString())});
    EXPECT_TRUE(library->entry(a)->isExcludedFromSync());
    EXPECT_FALSE(library->entry(b)->isExcludedFromSync());
}

} // namespace

namespace {

TEST_F(LibraryTreeTest, TheDumpShowsEveryEntryWithItsOrphanMark)
{
    const entry::Id folder = writeFolder(QStringLiteral("Box"));
    writeDocument(QStringLiteral("Inside"), folder);
    writeDocument(QStringLiteral("Lost"), entry::Id(entry::createUuidString()));
    auto library = loadLibrary();
    qztest::CategoryLogCapture log("qz.library", true);
    library->dumpLibrary();
    const QStringList lines = log.messages(QtDebugMsg);
    // One line for each entry written above; the fixed folders get none.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.filter("name=Lost").filter("orphan=true").size(), 1);
    EXPECT_EQ(lines.filter("name=Inside").filter("orphan=false").size(), 1);
    // A child is written one level deeper than its folder.
    EXPECT_TRUE(
        lines.filter("name=Inside").first().startsWith(QStringLiteral("   - DocumentType")));
    EXPECT_TRUE(lines.filter("name=Box").first().startsWith(QStringLiteral("  - CollectionType")));
}

} // namespace
