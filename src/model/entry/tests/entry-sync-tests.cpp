/*
 * Drives an entry's tag edits and its handling of sync conflicts against real files in a temporary
 * library folder. Conflict tests first write a metadata file, then a copy ending in ".remote" or a
 * ".failure" file, and create the entry for that id. Loading turns either file into the sync error
 * state. The ".failure" file is shared state: the load writes the conflict text there, and
 * statusAdditionalText gives the same text back. Files therefore have to be in place before the
 * load, and spies are created just before the step they measure.
 */
#include "entry/entry.h"
#include "entry/library-cache.h"

#include "entry-test-support.h"

#include "testsupport/category-log.h"

#include <QSignalSpy>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

using entrytest::LibraryTest;
using qztest::CategoryLogCapture;

class EntryTagEdits : public LibraryTest
{ };

// The time 1 is a sentinel: an edit that takes effect stamps a current time, far above 1, while an
// edit that changes nothing leaves the 1 in place.
TEST_F(EntryTagEdits, AddAndRemove)
{
    const auto entry = makeEntry();
    entry->setLastModified(1);
    QSignalSpy changes(entry.get(), &Entry::entryTagsChanged);
    entry->addEntryTag(QStringLiteral("work"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_GT(entry->lastModified(), 1);
    // Putting the sentinel back separates the two adds; without it the time from the first add
    // would hide whether the duplicate stamped a new one.
    entry->setLastModified(1);
    entry->addEntryTag(QStringLiteral("work"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(entry->lastModified(), 1);
    // Removing a tag the entry does not have is silent, so the count stays at 1 until the real
    // removal makes it 2.
    entry->deleteEntryTag(QStringLiteral("home"));
    EXPECT_EQ(changes.count(), 1);
    entry->deleteEntryTag(QStringLiteral("work"));
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(entry->tagNames().isEmpty());
}

// Unlike addEntryTag, setEntryTags does not compare with what is there: setting the same two tags
// again still emits the signal and stamps a new time, and the list stays at two tags.
TEST_F(EntryTagEdits, SetTagsAlwaysAnnounces)
{
    const auto entry = makeEntry();
    entry->setEntryTags({QStringLiteral("a"), QStringLiteral("b")}, {});
    entry->setLastModified(1);
    QSignalSpy changes(entry.get(), &Entry::entryTagsChanged);
    entry->setEntryTags({QStringLiteral("a"), QStringLiteral("b")}, {});
    EXPECT_EQ(changes.count(), 1);
    EXPECT_GT(entry->lastModified(), 1);
    EXPECT_EQ(entry->tagList().size(), 2u);
}

// Translates the conflict text into one that Latin-1 cannot hold.
class ConflictTranslator : public QTranslator
{
public:
    // Returning a null string for other texts lets Qt go on to the next translator or the source
    // text, so just the conflict message changes.
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        if (QByteArrayView(context) == "Entry"
            && QByteArrayView(sourceText) == "Entry has unresolved conflict")
            return QStringLiteral("Konflikt \u2014 \u672a\u89e3\u6c7a");
        return {};
    }
    // The base class counts as empty until a translation file is loaded, and none is loaded here;
    // installTranslator reports failure for an empty translator.
    bool isEmpty() const override { return false; }
};

class EntrySyncError : public LibraryTest
{
protected:
    // The entry comes back not yet loaded, with the conflict copy already beside its metadata, so
    // each test chooses which call is the first to notice the copy.
    std::shared_ptr<entrytest::PlainEntry> conflictedEntry()
    {
        const entry::Id id = writeMetadata(QStringLiteral("DocumentType"));
        writeFile(id.toString() + QStringLiteral(".content.remote"), "{}");
        return makeEntry(id);
    }
    // The path is relative to the library folder, as readFile and exists expect.
    QString failure(const Entry &entry) const { return entry.id().toString() + ".failure"; }
};

TEST_F(EntrySyncError, AConflictCopyBecomesASyncError)
{
    const auto entry = conflictedEntry();
    ASSERT_TRUE(entry->load());
    EXPECT_EQ(entry->state(), Entry::State(Entry::Status::SyncError));
    EXPECT_EQ(readFile(failure(*entry)), QByteArray("Entry has unresolved conflict"));
    EXPECT_EQ(entry->statusAdditionalText(), QStringLiteral("Entry has unresolved conflict"));
}

// The translator is installed before the load because the message is produced there. It is removed
// before the checks, so the translated text that comes back can only stem from the file's bytes.
TEST_F(EntrySyncError, TheFailureFileIsUtf8)
{
    ConflictTranslator translator;
    QCoreApplication::installTranslator(&translator);
    const auto entry = conflictedEntry();
    ASSERT_TRUE(entry->load());
    QCoreApplication::removeTranslator(&translator);
    const QString text = QStringLiteral("Konflikt \u2014 \u672a\u89e3\u6c7a");
    EXPECT_EQ(readFile(failure(*entry)), text.toUtf8());
    EXPECT_EQ(entry->statusAdditionalText(), text);
}

// updateFromDisk succeeds with the same conflict copy in place, but leaves the state at Ok and
// writes no failure file, in contrast to load.
TEST_F(EntrySyncError, AnUpdateLoadWritesNoFailure)
{
    const auto entry = conflictedEntry();
    EXPECT_TRUE(entry->updateFromDisk());
    EXPECT_FALSE(exists(failure(*entry)));
    EXPECT_EQ(entry->state(), Entry::State(Entry::Status::Ok));
}

// The order of the writes is the point: ".failure" exists when the cache is built,
// ".metadata.remote" comes after it. The cache thus knows the failure but not the conflict, while
// a default-constructed cache lets the entry find the copy on disk. The failure alone is enough
// for the load to end in SyncError.
TEST_F(EntrySyncError, TheCacheAnswersForTheDisk)
{
    const entry::Id id = writeMetadata(QStringLiteral("DocumentType"));
    const auto entry = makeEntry(id);
    writeFile(id.toString() + QStringLiteral(".failure"), "x");
    const LibraryCache cache(root());
    // The failure marker came after the listing: the cache's record says there is none.
    writeFile(id.toString() + QStringLiteral(".metadata.remote"), "{}");
    EXPECT_TRUE(entry->hasFailure(cache));
    EXPECT_FALSE(entry->hasConflict(cache));
    EXPECT_TRUE(entry->hasConflict(LibraryCache()));
    ASSERT_TRUE(entry->load(entry->loadMetadataFileFromDisk(), cache));
    EXPECT_EQ(entry->state(), Entry::State(Entry::Status::SyncError));
}

// With a copy, only KeepLocal resolves the error: the copy and the failure file go, and one
// download is requested. Retry reports the copy through conflictingFiles and leaves everything in
// place. Without a copy, NoAction and Retry both drop the failure file and request a download.
TEST_F(EntrySyncError, Handling)
{
    using Handling = Entry::ConflictHandling;
    const struct
    {
        const char *name;
        bool copy;
        Handling handling;
        bool copyAfter, failureAfter, syncErrorAfter;
        int conflictingFiles, downloads;
    } rows[] = {
        {"no action with a copy", true, Handling::NoAction, true, true, true, 0, 0},
        {"retry with a copy", true, Handling::Retry, true, true, true, 1, 0},
        {"keep local with a copy", true, Handling::KeepLocal, false, false, false, 0, 1},
        {"no action without a copy", false, Handling::NoAction, false, false, false, 0, 1},
        {"retry without a copy", false, Handling::Retry, false, false, false, 0, 1},
    };
    for (const auto &row : rows) {
        const entry::Id id = writeMetadata(QStringLiteral("DocumentType"));
        // This copy lies in the folder named after the id, not beside the metadata, so the search
        // for conflicts has to look in there too.
        const QString copy = id.toString() + QStringLiteral("/") + entry::createUuidString()
            + QStringLiteral(".qz.remote");
        if (row.copy)
            writeFile(copy, "x");
        else
            writeFile(id.toString() + QStringLiteral(".failure"), R"({"message": "m"})");
        const auto entry = makeEntry(id);
        ASSERT_TRUE(entry->load()) << row.name;
        ASSERT_TRUE(entry->hasSyncError()) << row.name;
        // Created after the load, the spies count just what handleSyncError emits.
        QSignalSpy conflicting(entry.get(), &Entry::conflictingFiles);
        QSignalSpy downloads(entry.get(), &Entry::downloadRequested);
        QSignalSpy status(entry.get(), &Entry::statusChanged);
        entry->handleSyncError(row.handling);
        EXPECT_EQ(exists(copy), row.copyAfter) << row.name;
        EXPECT_EQ(exists(id.toString() + QStringLiteral(".failure")), row.failureAfter) << row.name;
        EXPECT_EQ(entry->hasSyncError(), row.syncErrorAfter) << row.name;
        EXPECT_EQ(conflicting.count(), row.conflictingFiles) << row.name;
        EXPECT_EQ(downloads.count(), row.downloads) << row.name;
        // The status signal comes once when the error is cleared and not at all when it stays.
        EXPECT_EQ(status.count(), row.syncErrorAfter ? 0 : 1) << row.name;
        if (row.conflictingFiles == 1) {
            EXPECT_EQ(conflicting.at(0).at(1).toStringList(), QStringList {path(copy)}) << row.name;
        }
    }
}

// No load is needed here: the first call finds the copy, sets the error and writes the failure
// file. The second call depends on that error being set.
TEST_F(EntrySyncError, ProcessingConflictingPaths)
{
    const auto entry = conflictedEntry();
    entry->processConflictingPathsAndUpdateState();
    EXPECT_TRUE(entry->hasSyncError());
    EXPECT_TRUE(exists(failure(*entry)));
    // With the error set it drops a failure without copies.
    QFile::remove(path(entry->id().toString() + QStringLiteral(".content.remote")));
    entry->processConflictingPathsAndUpdateState();
    EXPECT_FALSE(entry->hasSyncError());
    EXPECT_FALSE(exists(failure(*entry)));
}

// Finishing clears the uploading flag by itself; otherwise the state would still be Uploading.
TEST_F(EntrySyncError, FinishTransfer)
{
    const auto entry = makeEntry();
    entry->setUploading(true);
    entry->finishTransfer();
    EXPECT_EQ(entry->syncProgress(), 1.0);
    EXPECT_EQ(entry->state(), Entry::State(Entry::Status::Ok));
}

} // namespace
