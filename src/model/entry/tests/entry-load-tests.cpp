/*
 * Loads, updates and stores entries against the files of a test library, and checks when an entry
 * asks for an upload. The load tests write a .metadata file, bring it in by one of three calls and
 * look at the resulting values, state and signals. The upload tests lean on the event loop: a
 * request is answered in a later pass, and a held lock puts it off until the last release, which
 * stores first. PlainEntry records the loads and stores it sees and can be told to fail them,
 * while fileSystem can refuse writes.
 */
#include "entry/entry.h"
#include "entry/library-cache.h"
#include "entry/locker.h"

#include "entry-test-support.h"

#include "testsupport/category-log.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using entrytest::LibraryTest;
using entrytest::PlainEntry;
using entrytest::SignalOrder;
using Operation = fstest::FailingFileSystem::Operation;
using qztest::CategoryLogCapture;

class EntryLoad : public LibraryTest
{ };

// The caller does not choose the mode by name; it follows from the call. load() is Normal, load()
// with metadata and a cache is InitalNoLocking, and updateFromDisk() is Update.
TEST_F(EntryLoad, EachModeTakesTheMetadata)
{
    for (const LoadMode mode : {LoadMode::Normal, LoadMode::InitalNoLocking, LoadMode::Update}) {
        // Each mode gets metadata and an entry of its own, so a load cannot pass on values left by
        // the one before.
        const entry::Id id = writeMetadata(QStringLiteral("CollectionType"), QStringLiteral("Box"));
        const auto entry = makeEntry(id);
        bool loaded = false;
        switch (mode) {
        case LoadMode::Normal:
            loaded = entry->load();
            break;
        case LoadMode::InitalNoLocking:
            // Here the caller reads the metadata file itself and hands the result in, with an
            // empty cache.
            loaded = entry->load(entry->loadMetadataFileFromDisk(), LibraryCache());
            break;
        case LoadMode::Update:
            loaded = entry->updateFromDisk();
            break;
        }
        EXPECT_TRUE(loaded) << fmt::format("{}", mode);
        EXPECT_EQ(entry->visibleName(), QStringLiteral("Box")) << fmt::format("{}", mode);
        // Exactly one mode is recorded, so the auxiliary data was loaded once and under the right
        // mode.
        EXPECT_EQ(entry->loadModes, std::vector<LoadMode> {mode});
        EXPECT_FALSE(entry->isLoading());
    }
}

TEST_F(EntryLoad, LoadingIsSetOnlyForTheLoadersLoad)
{
    const entry::Id id = writeMetadata(QStringLiteral("DocumentType"));
    // Looks at isLoading() from inside the load, because the flag is down again by the time load()
    // returns.
    struct Watching : PlainEntry
    {
        using PlainEntry::PlainEntry;
        bool loadAuxiliaryData(LoadMode mode, const LibraryCache &cache) override
        {
            loadingSeen.push_back(isLoading());
            return PlainEntry::loadAuxiliaryData(mode, cache);
        }
        std::vector<bool> loadingSeen;
    };
    const auto entry = std::make_shared<Watching>(id, root());
    entry->load();
    entry->load(entry->loadMetadataFileFromDisk(), LibraryCache());
    // The plain load() shows false and the load with handed-in metadata shows true, in the order
    // of the two calls above.
    EXPECT_EQ(entry->loadingSeen, (std::vector<bool> {false, true}));
}

TEST_F(EntryLoad, UpdateFromDiskAnnouncesAfterTheStatus)
{
    const entry::Id id = writeMetadata(QStringLiteral("DocumentType"), QStringLiteral("Old"));
    const auto entry = makeEntry(id);
    // Brings in the old values first, so the update has something to replace.
    ASSERT_TRUE(entry->load());
    writeJson(id.toString() + QStringLiteral(".metadata"),
              QJsonObject {{"type", "DocumentType"}, {"visibleName", "New"}, {"pinned", true}});
    // Attached after the first load, so the names recorded come from the update alone.
    SignalOrder<Entry> order(entry.get());
    order.watch(&Entry::statusChanged, "status");
    order.watch(&Entry::lastModifiedChanged, "lastModified");
    order.watch(&Entry::visibleNameChanged, "visibleName");
    order.watch(&Entry::isPinnedChanged, "pinned");
    order.watch(&Entry::parentIdChanged, "parent");
    order.watch(&Entry::entryTagsChanged, "tags");
    ASSERT_TRUE(entry->updateFromDisk());
    EXPECT_EQ(entry->visibleName(), QStringLiteral("New"));
    EXPECT_TRUE(entry->isPinned());
    // Parent and tags are announced as well, though the new file names neither. A listener must
    // not take a signal as proof that the value differs.
    EXPECT_EQ(order.names,
              QStringList({"status", "lastModified", "visibleName", "pinned", "parent", "tags"}));
}

TEST_F(EntryLoad, UpdateWithoutMetadataLeavesTheEntry)
{
    const auto entry = makeEntry();
    entry->setVisibleName(QStringLiteral("Kept"));
    CategoryLogCapture log("qz.document.entry");
    EXPECT_FALSE(entry->updateFromDisk());
    EXPECT_TRUE(log.messages(QtWarningMsg).contains("failed to update - metadata not found."));
    EXPECT_EQ(entry->visibleName(), QStringLiteral("Kept"));
    // The update stops before the auxiliary data, so neither the values nor the rest of the entry
    // are touched.
    EXPECT_TRUE(entry->loadModes.empty());
}

TEST_F(EntryLoad, AnUnknownTypeBecomesTheEntrysOwn)
{
    struct Folder : PlainEntry
    {
        using PlainEntry::PlainEntry;
        // The type the entry falls back to when the file holds a word it does not know, here
        // Shelf.
        Type type() const override { return Type::Collection; }
    };
    const entry::Id id = writeMetadata(QStringLiteral("Shelf"));
    const auto entry = std::make_shared<Folder>(id, root());
    ASSERT_TRUE(entry->load());
    // The corrected type must mark the metadata dirty. store() skips clean metadata, and Shelf
    // would stay in the file.
    EXPECT_TRUE(entry->metadata().isDirty());
    ASSERT_TRUE(entry->store());
    EXPECT_EQ(readJson(id.toString() + QStringLiteral(".metadata")).value("type"),
              QStringLiteral("CollectionType"));
}

TEST_F(EntryLoad, UnsavedMetadataAndTheFileOnDisk)
{
    // Missing on disk: the unsaved values are written and the load goes on.
    const auto entry = makeEntry();
    // Setting the name is what makes the metadata dirty. An entry with no file and nothing unsaved
    // fails to load instead.
    entry->setVisibleName(QStringLiteral("Unsaved"));
    EXPECT_TRUE(entry->load());
    EXPECT_EQ(readJson(entry->id().toString() + QStringLiteral(".metadata")).value("visibleName"),
              QStringLiteral("Unsaved"));
    // Present: the file wins, with a warning.
    const entry::Id id = writeMetadata(QStringLiteral("DocumentType"), QStringLiteral("Disk"));
    const auto other = makeEntry(id);
    // This value is lost: the load below replaces it with the one from the file.
    other->setVisibleName(QStringLiteral("Memory"));
    CategoryLogCapture log("qz.document.entry");
    EXPECT_TRUE(other->load());
    EXPECT_EQ(other->visibleName(), QStringLiteral("Disk"));
    EXPECT_TRUE(log.messages(QtWarningMsg).contains("loading metadata into dirty state"));
}

TEST_F(EntryLoad, NoMetadataIsADocumentError)
{
    const auto entry = makeEntry();
    CategoryLogCapture log("qz.document.entry");
    EXPECT_FALSE(entry->load());
    EXPECT_EQ(entry->state(), Entry::State(Entry::Status::DocumentError));
    // Without metadata the load ends before the auxiliary data is tried.
    EXPECT_TRUE(entry->loadModes.empty());
    EXPECT_EQ(log.messages(QtCriticalMsg).size(), 1);
}

TEST_F(EntryLoad, AFailedAuxiliaryLoadStays)
{
    const entry::Id id = writeMetadata(QStringLiteral("DocumentType"));
    const auto entry = makeEntry(id);
    entry->auxiliaryLoads = false;
    EXPECT_FALSE(entry->load());
    EXPECT_EQ(entry->state(), Entry::State(Entry::Status::DocumentError));
    // The auxiliary data would load now, yet the entry refuses: the error state outlasts its
    // cause, and calling load() again does not clear it.
    entry->auxiliaryLoads = true;
    EXPECT_FALSE(entry->load());
    EXPECT_EQ(entry->state(), Entry::State(Entry::Status::DocumentError));
}

TEST_F(EntryLoad, TheDirtyTokenGoes)
{
    const entry::Id id = writeMetadata(QStringLiteral("DocumentType"));
    // The token is an empty file; that it exists is all that counts.
    writeFile(id.toString() + QStringLiteral(".dirty"), {});
    const auto entry = makeEntry(id);
    CategoryLogCapture log("qz.document.entry");
    ASSERT_TRUE(entry->load());
    EXPECT_FALSE(exists(id.toString() + QStringLiteral(".dirty")));
    EXPECT_TRUE(
        log.messages(QtWarningMsg)
            .contains(QStringLiteral("Removing dirty token during load: ") + id.toString()));
}

TEST_F(EntryLoad, StoreWritesTheAuxiliaryDataFirst)
{
    const auto entry = makeEntry();
    const QString metadata = entry->id().toString() + QStringLiteral(".metadata");
    // Starts as true so that the test also fails if the hook is not called at all.
    bool metadataBeforeAuxiliary = true;
    // Runs during the auxiliary store and looks whether the metadata file is there yet.
    entry->onStore = [&] { metadataBeforeAuxiliary = exists(metadata); };
    entry->setVisibleName(QStringLiteral("n"));
    EXPECT_TRUE(entry->store());
    EXPECT_FALSE(metadataBeforeAuxiliary);
    EXPECT_TRUE(exists(metadata));
    EXPECT_FALSE(entry->metadata().isDirty());
    // Nothing unsaved: the metadata file is not written again.
    fileSystem.fail(Operation::WriteFile);
    EXPECT_TRUE(entry->store());
    entry->auxiliaryStores_succeed = false;
    // The auxiliary store runs even when the metadata is clean, and its failure becomes the answer
    // of store().
    EXPECT_FALSE(entry->store());
}

class EntryUpload : public LibraryTest
{ };

TEST_F(EntryUpload, RequestsInOnePassGiveOneUpload)
{
    const auto entry = makeEntry();
    QSignalSpy uploads(entry.get(), &Entry::uploadRequested);
    entry->requestUploadLater();
    entry->requestUploadLater();
    entry->requestUploadLater();
    EXPECT_TRUE(uploads.wait(2000));
    // One more pass, in which a second upload would show up if the three requests had not been
    // joined.
    QCoreApplication::processEvents();
    EXPECT_EQ(uploads.count(), 1);
}

TEST_F(EntryUpload, WaitsForTheLastRelease)
{
    const auto entry = makeEntry();
    QSignalSpy uploads(entry.get(), &Entry::uploadRequested);
    ASSERT_TRUE(entry->lock());
    // With the lock held the request leaves just the mark that the entry is changed. Storing and
    // the signal wait for the release.
    entry->requestUploadLater();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(uploads.count(), 0);
    EXPECT_TRUE(entry->isChanged());
    EXPECT_TRUE(entry->unlock());
    // The store happens inside unlock(). The signal comes afterwards from the event loop, which is
    // why the next line has to wait for it.
    EXPECT_EQ(entry->auxiliaryStores, 1);
    EXPECT_TRUE(uploads.wait(2000));
    EXPECT_EQ(uploads.count(), 1);
}

TEST_F(EntryUpload, StopIsQuietWithoutARunningTimer)
{
    const auto entry = makeEntry();
    CategoryLogCapture log("qz.document.entry", true);
    // Nothing has been requested yet, so there is no timer to stop and nothing to log.
    entry->stopUploadRequest();
    entry->requestUploadLater();
    // Attaching the spy after the request loses nothing, since the signal comes in a later pass.
    QSignalSpy uploads(entry.get(), &Entry::uploadRequested);
    EXPECT_TRUE(uploads.wait(2000));
    // The timer has run out by now, so this call must be as quiet as the first.
    entry->stopUploadRequest();
    const QStringList lines = log.messages(QtDebugMsg);
    EXPECT_EQ(lines.filter(QStringLiteral("Stopping upload timer")).size(), 0);
    entry->requestUploadLater();
    // This one does stop a waiting timer: one line is logged, and the upload count below stays at
    // 1.
    entry->stopUploadRequest();
    QCoreApplication::processEvents();
    EXPECT_EQ(log.messages(QtDebugMsg).filter(QStringLiteral("Stopping upload timer")).size(), 1);
    EXPECT_EQ(uploads.count(), 1);
}

// A store that did not reach the disk asks for no upload, and the entry stays changed.
TEST_F(EntryUpload, AFailedStoreRequestsNoUpload)
{
    const auto entry = makeEntry();
    entry->setVisibleName(QStringLiteral("n"));
    // The new name leaves the metadata dirty, so the store has a file to write and runs into this
    // failure.
    fileSystem.fail(Operation::WriteFile);
    QSignalSpy uploads(entry.get(), &Entry::uploadRequested);
    entry->storeChangesAndUpload();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(uploads.count(), 0);
    EXPECT_TRUE(entry->isChanged());
    // The dirty mark has to survive the failure, or the next store would skip the metadata and the
    // name would be lost.
    EXPECT_TRUE(entry->metadata().isDirty());
    // storeChangesAndUpload() takes the lock itself and must give it back when the store fails
    // too.
    EXPECT_EQ(entry->lockLevel(), 0);

    fileSystem.heal(Operation::WriteFile);
    // No new request is made. The entry is still changed, so taking and releasing the lock is
    // enough to store it and ask for the upload.
    ASSERT_TRUE(entry->lock());
    EXPECT_TRUE(entry->unlock());
    EXPECT_TRUE(uploads.wait(2000));
    EXPECT_FALSE(entry->isChanged());
    EXPECT_FALSE(entry->metadata().isDirty());
}

TEST_F(EntryUpload, NoStoreWithoutTheLock)
{
    // Short waits, because the lock is meant to fail here.
    Entry::setLockTimeouts(std::chrono::milliseconds(10), std::chrono::milliseconds(10));
    const auto entry = makeEntry();
    // A second object for the same id. The lock keeps the two apart even within one process.
    const auto holder = makeEntry(entry->id());
    ASSERT_TRUE(holder->lock());
    QSignalSpy uploads(entry.get(), &Entry::uploadRequested);
    entry->storeChangesAndUpload();
    QCoreApplication::processEvents();
    // Without the lock nothing is stored, and what was not stored must not be uploaded.
    EXPECT_EQ(entry->auxiliaryStores, 0);
    EXPECT_EQ(uploads.count(), 0);
    EXPECT_TRUE(holder->unlock());
    // The timeouts belong to the class and not to one entry, so tests that run later would
    // otherwise get the 10 ms.
    Entry::setLockTimeouts(std::chrono::milliseconds(1000), std::chrono::milliseconds(30000));
}

} // namespace
