/*
 * Checks the state an entry keeps in memory and the texts and signals derived from it: status
 * flags, parent, times, progress, failure text and path. Entries come from makeEntry with a fresh
 * id and no files, so a test that needs a file writes it itself. Signal spies count how often a
 * setter announces a change, which shows where equal values are ignored. The last test turns to
 * the files and makes a removal fail on purpose.
 */
#include "entry/collection.h"
#include "entry/entry.h"

#include "entry-test-support.h"

#include <QDateTime>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using entrytest::LibraryTest;
using entrytest::PlainEntry;

class EntryState : public LibraryTest
{ };

// makeEntry neither loads nor writes anything, so these are the values an entry has before its
// metadata is read.
TEST_F(EntryState, ANewEntry)
{
    const auto entry = makeEntry();
    EXPECT_EQ(entry->state(), Entry::State(Entry::Status::Ok));
    EXPECT_EQ(entry->count(), 0);
    EXPECT_TRUE(entry->lastModifiedText().isEmpty());
    EXPECT_TRUE(entry->parentId().isEmpty());
    EXPECT_EQ(entry->type(), Entry::Type::Invalid);
}

// One status wins: the first set flag in the order below.
TEST_F(EntryState, StatusPrecedence)
{
    // The flags stand in order of precedence, highest first. In "downloading and exporting" the
    // uploading flag is set as well, and Downloading still wins because it comes first.
    struct Row
    {
        const char *name;
        bool excluded, documentError, syncError, downloading, exporting, uploading;
        Entry::Status expected;
    };
    const Row rows[] = {
        {"none", false, false, false, false, false, false, Entry::Status::Ok},
        {"all", true, true, true, true, true, true, Entry::Status::ExcludedFromSync},
        {"excluded and sync error", true, false, true, false, false, false,
         Entry::Status::ExcludedFromSync},
        {"document and sync error", false, true, true, false, false, false,
         Entry::Status::DocumentError},
        {"sync error and downloading", false, false, true, true, false, false,
         Entry::Status::SyncError},
        {"downloading and exporting", false, false, false, true, true, true,
         Entry::Status::Downloading},
        {"exporting and uploading", false, false, false, false, true, true,
         Entry::Status::Exporting},
        {"uploading", false, false, false, false, false, true, Entry::Status::Uploading},
    };
    for (const Row &row : rows) {
        // A new entry for each row keeps the flags of the previous row from leaking in.
        const auto entry = makeEntry();
        entry->setExcludedFromSync(row.excluded);
        entry->setDocumentError(row.documentError);
        entry->setSyncError(row.syncError);
        entry->setDownloading(row.downloading);
        entry->setExporting(row.exporting);
        entry->setUploading(row.uploading);
        EXPECT_EQ(entry->state(), Entry::State(row.expected)) << row.name;
    }
    // The flags are kept side by side and the status is worked out from them: a sync error set
    // while the entry is excluded shows as soon as the exclusion is lifted.
    const auto entry = makeEntry();
    entry->setExcludedFromSync(true);
    entry->setSyncError(true);
    entry->setExcludedFromSync(false);
    EXPECT_EQ(entry->state(), Entry::State(Entry::Status::SyncError));
}

// The mark changes what parentId reports, not what is stored: metadataParentId still gives the
// real parent, so the mark can be undone without loss.
TEST_F(EntryState, OrphanMarkHidesTheParent)
{
    const auto entry = makeEntry();
    const entry::Id parent(entry::createUuidString());
    entry->setParentId(parent);
    // Set after the first setParentId, the 5 would be overwritten by any new time from the mark or
    // the second call. The spy starts here too, so its one signal belongs to the mark.
    entry->setLastModified(5);
    QSignalSpy parentChanges(entry.get(), &Entry::parentIdChanged);
    entry->setMarkedAsOrphan(true);
    EXPECT_TRUE(entry->parentId().isEmpty());
    EXPECT_EQ(entry->metadataParentId(), parent);
    EXPECT_EQ(parentChanges.count(), 1);
    // The same parent again clears the mark without a signal or a new time.
    entry->setParentId(parent);
    EXPECT_FALSE(entry->isMarkedAsOrphan());
    EXPECT_EQ(entry->parentId(), parent);
    EXPECT_EQ(parentChanges.count(), 1);
    EXPECT_EQ(entry->lastModified(), 5);
}

// A new name emits the name and time signals once each and leaves the metadata dirty; the same
// name again does nothing.
TEST_F(EntryState, SettersActOnChangesOnly)
{
    const auto entry = makeEntry();
    QSignalSpy names(entry.get(), &Entry::visibleNameChanged);
    QSignalSpy times(entry.get(), &Entry::lastModifiedChanged);
    entry->setVisibleName(QStringLiteral("A"));
    ASSERT_EQ(names.count(), 1);
    EXPECT_EQ(names.at(0).at(0).toString(), QStringLiteral("A"));
    EXPECT_EQ(times.count(), 1);
    EXPECT_GT(entry->lastModified(), 0);
    entry->setVisibleName(QStringLiteral("A"));
    EXPECT_EQ(names.count(), 1);
    EXPECT_EQ(times.count(), 1);
    EXPECT_TRUE(entry->metadata().isDirty());

    // The new flag ignores a repeated value as well, but differs from the name in that it does not
    // count as a modification: the time stays as it was.
    QSignalSpy news(entry.get(), &Entry::isNewChanged);
    const qint64 before = entry->lastModified();
    entry->setNew(true);
    entry->setNew(true);
    EXPECT_EQ(news.count(), 1);
    EXPECT_EQ(entry->lastModified(), before);
}

// Calling setExporting(false) during a running export means a cancel: it emits exportCanceled and
// puts the progress back from 0.5 to 0. The spies start after the setup, so each count of 1 comes
// from that one call.
TEST_F(EntryState, ExportCancelled)
{
    const auto entry = makeEntry();
    entry->setExporting(true);
    entry->setExportProgress(0.5);
    EXPECT_EQ(entry->exportProgress(), 0.5);
    QSignalSpy cancelled(entry.get(), &Entry::exportCanceled);
    QSignalSpy status(entry.get(), &Entry::statusChanged);
    QSignalSpy progress(entry.get(), &Entry::exportProgressChanged);
    entry->setExporting(false);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(progress.count(), 1);
    EXPECT_EQ(entry->exportProgress(), 0.0);
}

// NaN compares unequal to itself, so the check for an unchanged value never holds and both calls
// emit.
TEST_F(EntryState, ProgressNaNIsAlwaysAChange)
{
    const auto entry = makeEntry();
    QSignalSpy progress(entry.get(), &Entry::syncProgressChanged);
    entry->setSyncProgress(qQNaN());
    entry->setSyncProgress(qQNaN());
    EXPECT_EQ(progress.count(), 2);
}

// A time one hour ahead gives no text rather than a negative age. For the past one, the text is
// worked out slightly after now was taken, so a little over two hours have gone by and are
// reported as 2.
TEST_F(EntryState, RelativeTimes)
{
    const auto entry = makeEntry();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    entry->setLastModified(now + 3600 * 1000);
    EXPECT_TRUE(entry->lastModifiedText().isEmpty());
    entry->setLastModified(now - 2 * 3600 * 1000);
    EXPECT_EQ(entry->lastModifiedText(), QStringLiteral("2 hour(s) ago"));
    EXPECT_EQ(entry->subtext(), entry->lastModifiedText());
    QSignalSpy created(entry.get(), &Entry::createdTextChanged);
    entry->markCreated();
    EXPECT_EQ(created.count(), 1);
    EXPECT_EQ(entry->createdText(), QStringLiteral("just now"));
    // The creation time is already set, so marking again announces nothing.
    entry->markCreated();
    EXPECT_EQ(created.count(), 1);
}

// A JSON object with a message yields that message; other contents are shown whole, decoded as
// UTF-8, even valid JSON such as {"code": 3}. The bytes c3 bc become one character, U+00FC.
// Without a sync error the file is ignored.
TEST_F(EntryState, StatusAdditionalText)
{
    const struct
    {
        const char *name;
        bool syncError;
        QByteArray failure;
        QString expected;
    } rows[] = {
        {"JSON message", true, R"({"message": "x"})", QStringLiteral("x")},
        {"plain text", true, "Entry has unresolved conflict",
         QStringLiteral("Entry has unresolved conflict")},
        {"UTF-8 text", true, "Konflikt \xc3\xbc", QStringLiteral("Konflikt \u00fc")},
        {"JSON without message", true, R"({"code": 3})", QStringLiteral(R"({"code": 3})")},
        {"no sync error", false, R"({"message": "x"})", QString()},
    };
    for (const auto &row : rows) {
        const auto entry = makeEntry();
        writeFile(entry->id().toString() + QStringLiteral(".failure"), row.failure);
        entry->setSyncError(row.syncError);
        EXPECT_EQ(entry->statusAdditionalText(), row.expected) << row.name;
    }
    // A sync error without a failure file is allowed and gives an empty text.
    const auto missing = makeEntry();
    missing->setSyncError(true);
    EXPECT_TRUE(missing->statusAdditionalText().isEmpty());
}

// The path names the folders above an entry and leaves out its own name: an entry in B, which is
// in A, gives "A/B", B itself gives "A", and A at the top gives an empty string.
TEST_F(EntryState, FullPathName)
{
    const auto a = Collection::create(QStringLiteral("A"), root());
    const auto b = Collection::create(QStringLiteral("B"), root());
    const auto entry = makeEntry();
    a->add(b);
    b->add(entry);
    EXPECT_EQ(entry->fullPathName(), QStringLiteral("A/B"));
    EXPECT_EQ(b->fullPathName(), QStringLiteral("A"));
    EXPECT_TRUE(a->fullPathName().isEmpty());
}

// A type string that is not known maps to Invalid instead of failing.
TEST_F(EntryState, TypeNames)
{
    EXPECT_EQ(Entry::typeToString(Entry::Type::Document), QStringLiteral("DocumentType"));
    EXPECT_EQ(Entry::typeToString(Entry::Type::Invalid), QStringLiteral("UnknownType"));
    EXPECT_EQ(Entry::typeFromString(QStringLiteral("CollectionType")), Entry::Type::Collection);
    EXPECT_EQ(Entry::typeFromString(QStringLiteral("Folder")), Entry::Type::Invalid);
}

// A fresh id is not enough: the entry becomes valid once it has a name.
TEST_F(EntryState, Validity)
{
    const auto entry = makeEntry();
    EXPECT_FALSE(entry->isValid());
    entry->setVisibleName(QStringLiteral("n"));
    EXPECT_TRUE(entry->isValid());
    EXPECT_FALSE(PlainEntry(entry::Id(), root()).isValid());
}

// The metadata file is removed before the content file. When the content file cannot be removed,
// the call returns false and leaves the later files alone, so the metadata is already gone at that
// point.
TEST_F(EntryState, DeleteFilesStopsAtTheFirstFailure)
{
    const auto entry = makeEntry();
    const QString id = entry->id().toString();
    for (const char *suffix : {".metadata", ".content", ".crdt", ".cloudarchive"})
        writeFile(id + QLatin1String(suffix), "x");
    fileSystem.fail(fstest::FailingFileSystem::Operation::Remove, QStringLiteral(".content"));
    EXPECT_FALSE(entry->deleteFiles());
    EXPECT_FALSE(exists(id + QStringLiteral(".metadata")));
    EXPECT_TRUE(exists(id + QStringLiteral(".content")));
    EXPECT_TRUE(exists(id + QStringLiteral(".crdt")));
    EXPECT_TRUE(exists(id + QStringLiteral(".cloudarchive")));
    // Healing comes first so that the injected failure cannot affect the second deletion.
    fileSystem.heal(fstest::FailingFileSystem::Operation::Remove);
    EXPECT_TRUE(makeEntry()->deleteFiles()) << "missing files count as removed";
}

} // namespace
