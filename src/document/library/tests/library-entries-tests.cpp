/*
 * Exercises a library's entries from creation and naming to deletion, purging and import, checking
 * the loaded tree, the emitted signals and the files on disk against each other. Where a test
 * needs entries to exist already, it writes them into the folder first and then loads the library,
 * so they come in through the ordinary load. Signal spies are attached after that load and count
 * only what the tested calls emit. The fixture's fileSystem lets a test dictate the free space
 * reported or make removals fail, which is how the refusal paths are reached without a full or
 * broken disk.
 */
#include "library-test-support.h"

#include "fake-document-worker.h"

#include "entryfile/entry-files.h"

#include "filesystem/file-locker.h"

#include "testsupport/category-log.h"
#include "testsupport/qstring-print.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <thread>

#include <ostream>
#include <string>

using namespace pefm::libs::library;
using librarytest::LibraryTest;

namespace {

class LibraryEntriesTest : public LibraryTest
{
protected:
    std::shared_ptr<Collection> addFolder(Library &library, const QString &name)
    {
        const entry::Id id = library.createCollection({}, name);
        return std::static_pointer_cast<Collection>(library.entry(id));
    }
};

struct UniqueNameCase
{
    // Becomes the suffix of the generated test's name, so it must be unique within the suite and
    // hold only letters, digits and underscores.
    const char *name;
    QStringList existing;
    const char *asked;
    const char *expected;
};

// GoogleTest finds this overload through the argument's namespace when it prints a parameter;
// without it a failing row would show up as raw bytes.
void PrintTo(const UniqueNameCase &row, std::ostream *out)
{
    *out << row.name << " (existing " << row.existing.join(", ").toStdString() << "; asked "
         << row.asked << ")";
}

class UniqueNameTest : public LibraryEntriesTest,
                       public ::testing::WithParamInterface<UniqueNameCase>
{ };

TEST_P(UniqueNameTest, CountsUpFromTheNameAsked)
{
    const UniqueNameCase &row = GetParam();
    for (const QString &name : row.existing)
        writeFolder(name);
    auto library = loadLibrary();
    EXPECT_EQ(library->uniqueVisibleName(QString::fromUtf8(row.asked)),
              QString::fromUtf8(row.expected));
}

// Numbering starts at 2 and takes the first free number: with "Folder" and "Folder 2" present, the
// answer is "Folder 3". It starts only if the exact name is taken, and case counts, so an existing
// "folder" leaves "Folder" free. A number already in the asked name is not parsed: "Folder 2",
// when taken, becomes "Folder 2 2", not "Folder 3".
INSTANTIATE_TEST_SUITE_P(
    Names, UniqueNameTest,
    ::testing::Values(UniqueNameCase {"free", {}, "Folder", "Folder"},
                      UniqueNameCase {"taken", {"Folder", "Folder 2"}, "Folder", "Folder 3"},
                      UniqueNameCase {"onlySecondTaken", {"Folder 2"}, "Folder", "Folder"},
                      UniqueNameCase {"caseDiffers", {"folder"}, "Folder", "Folder"},
                      UniqueNameCase {"numberedAsked", {"Folder 2"}, "Folder 2", "Folder 2 2"}),
    [](const auto &info) { return info.param.name; });

TEST_F(LibraryEntriesTest, ValidNamesHaveMoreThanWhiteSpace)
{
    auto library = makeLibrary();
    // White space around other characters does not make a name invalid; tabs and newlines alone
    // count as blank just as spaces do.
    for (const auto &[name, valid] : std::vector<std::pair<QString, bool>> {
             {"", false}, {"   ", false}, {"\t\n", false}, {"  a  ", true}, {"Notes", true}})
        EXPECT_EQ(library->isValidName(name), valid) << name.toStdString();
}

struct FreeSpaceCase
{
    const char *name;
    // Empty stands for a volume that gives no figure, which is treated as too little space rather
    // than as no limit.
    std::optional<qint64> available;
    bool created;
};

void PrintTo(const FreeSpaceCase &row, std::ostream *out)
{
    *out << row.name << " (available "
         << (row.available ? std::to_string(*row.available) : std::string("none")) << ")";
}

class FreeSpaceTest : public LibraryEntriesTest, public ::testing::WithParamInterface<FreeSpaceCase>
{ };

TEST_P(FreeSpaceTest, FoldersNeedMoreThanTheThreshold)
{
    auto library = loadLibrary();
    // Set only after the load, so that the figure bears on the creation below.
    fileSystem.reportedSpace = GetParam().available;
    QSignalSpy created(library.get(), &Library::collectionCreated);
    QSignalSpy errors(library.get(), &Library::errorMessage);
    const entry::Id id = library->createCollection({}, QStringLiteral("New"));
    EXPECT_EQ(!id.isEmpty(), GetParam().created);
    EXPECT_EQ(created.size(), GetParam().created ? 1 : 0);
    // A refusal is told to the person who asked.
    ASSERT_EQ(errors.size(), GetParam().created ? 0 : 1);
    if (!GetParam().created) {
        EXPECT_EQ(errors.first().first().toString(),
                  QStringLiteral("Not enough free disk space to create a folder"));
    }
    EXPECT_EQ(library->isEmpty(), !GetParam().created);
    if (GetParam().created) {
        EXPECT_TRUE(exists(id.toString() + QStringLiteral(".metadata")));
    }
}

// The comparison is strict: exactly RequiredFreeSpace bytes is refused, and one byte more is
// enough.
INSTANTIATE_TEST_SUITE_P(
    Space, FreeSpaceTest,
    ::testing::Values(FreeSpaceCase {"exactlyTheThreshold", Library::RequiredFreeSpace, false},
                      FreeSpaceCase {"oneByteMore", Library::RequiredFreeSpace + 1, true},
                      FreeSpaceCase {"volumeReportsNothing", std::nullopt, false}),
    [](const auto &info) { return info.param.name; });

TEST_F(LibraryEntriesTest, AFolderUnderADocumentGoesToTheTop)
{
    const entry::Id document = writeDocument();
    auto library = loadLibrary();
    // Well above the threshold, so that the document as parent is the only thing out of order; the
    // folder is still created, under the root and with one warning.
    fileSystem.reportedSpace = Library::RequiredFreeSpace * 4;
    qztest::CategoryLogCapture log("qz.library");
    const entry::Id id = library->createCollection(document, QStringLiteral("New"));
    EXPECT_EQ(library->entry(id)->parent().get(), library->rootCollection());
    EXPECT_EQ(log.messages(QtWarningMsg).filter("invalid parent").size(), 1);
}

// Asking for the id creates the folder when it is absent, hence the signal counts: the first call
// emits one, the second finds the folder and emits none, and the call after the purge emits
// another for the same fixed id.
TEST_F(LibraryEntriesTest, MeetingNotesAreCreatedOnceAndAgainAfterAPurge)
{
    auto library = loadLibrary();
    QSignalSpy created(library.get(), &Library::collectionCreated);
    EXPECT_EQ(library->meetingNotesId(), Library::meetingNotesFolderId());
    EXPECT_EQ(library->meetingNotesId(), Library::meetingNotesFolderId());
    EXPECT_EQ(created.size(), 1);
    EXPECT_TRUE(library->purgeEntry(Library::meetingNotesFolderId()));
    EXPECT_EQ(library->meetingNotesId(), Library::meetingNotesFolderId());
    EXPECT_EQ(created.size(), 2);
}

TEST_F(LibraryEntriesTest, DeletingLeavesATombstonePurgingDoesNot)
{
    const entry::Id deleted = writeDocument();
    const entry::Id purged = writeDocument();
    auto library = loadLibrary();
    QSignalSpy deletedIds(library.get(), &Library::entriesDeleted);
    EXPECT_TRUE(library->deleteEntryById(deleted));
    EXPECT_TRUE(library->purgeEntry(purged));
    EXPECT_TRUE(exists(deleted.toString() + QStringLiteral(".tombstone")));
    EXPECT_FALSE(exists(purged.toString() + QStringLiteral(".tombstone")));
    EXPECT_FALSE(exists(deleted.toString() + QStringLiteral(".metadata")));
    EXPECT_EQ(library->entry(deleted), nullptr);
    // Deleting and purging each announce the removed id, so only the tombstone file tells the two
    // apart afterwards.
    ASSERT_EQ(deletedIds.size(), 2);
    EXPECT_EQ(deletedIds[0][0].value<QList<entry::Id>>(), QList<entry::Id> {deleted});
}

TEST_F(LibraryEntriesTest, FixedFoldersAndUnknownIdsAreNotDeleted)
{
    auto library = loadLibrary();
    QSignalSpy changed(library.get(), &Library::changed);
    EXPECT_FALSE(library->deleteEntry(library->entry(entry::Id("trash"))));
    EXPECT_FALSE(library->deleteEntry(library->entry(entry::Id())));
    EXPECT_FALSE(library->deleteEntry(nullptr));
    EXPECT_FALSE(library->deleteEntryById(entry::Id(entry::createUuidString())));
    EXPECT_FALSE(library->purgeEntry(entry::Id(entry::createUuidString())));
    // Refused deletions must also be silent: a changed signal here would report a change that did
    // not happen.
    EXPECT_TRUE(changed.isEmpty());
}

TEST_F(LibraryEntriesTest, ChildrenOfADeletedFolderStayAtTheTop)
{
    const entry::Id folder = writeFolder();
    const entry::Id child = writeDocument(QStringLiteral("Kept"), folder);
    auto library = loadLibrary();
    EXPECT_TRUE(library->deleteEntryById(folder));
    ASSERT_NE(library->entry(child), nullptr);
    // The child has two parents to tell apart: the effective one is now empty, meaning the top,
    // while its metadata goes on naming the deleted folder. Deleting a folder therefore does not
    // rewrite its children's stored parent.
    EXPECT_TRUE(library->parentIdForId(child).isEmpty());
    EXPECT_EQ(library->entry(child)->metadataParentId(), folder);
}

// The entry's files stay while its lock is held elsewhere: no tombstone may tell sync that
// it is gone, and the caller hears of it.
TEST_F(LibraryEntriesTest, ADeletionThatCannotLockLeavesNoTombstone)
{
    const entry::Id id = writeDocument();
    auto library = loadLibrary();
    // Cuts the wait for the held lock to milliseconds. The timeouts are static and shared by all
    // entries, so longer ones are set again straight after the deletion, before the checks.
    Entry::setLockTimeouts(std::chrono::milliseconds(10), std::chrono::milliseconds(10));
    FileLocker holder(entry::Files::lockFilePath(id));
    ASSERT_TRUE(holder.try_lock());
    const bool deleted = library->deleteEntryById(id);
    Entry::setLockTimeouts(std::chrono::milliseconds(1000), std::chrono::milliseconds(30000));
    EXPECT_FALSE(deleted);
    EXPECT_FALSE(exists(id.toString() + QStringLiteral(".tombstone")));
    EXPECT_TRUE(exists(id.toString() + QStringLiteral(".metadata")));
    EXPECT_NE(library->entry(id), nullptr);
}

TEST_F(LibraryEntriesTest, ADeletionWhoseFilesStayLeavesNoTombstone)
{
    const entry::Id id = writeDocument();
    auto library = loadLibrary();
    // Only removals concerning the metadata file are made to fail, which is enough for the whole
    // deletion to count as failed and for the tombstone to be withheld.
    fileSystem.fail(fstest::FailingFileSystem::Operation::Remove, QStringLiteral(".metadata"));
    EXPECT_FALSE(library->deleteEntryById(id));
    fileSystem.heal(fstest::FailingFileSystem::Operation::Remove);
    EXPECT_FALSE(exists(id.toString() + QStringLiteral(".tombstone")));
}

// A page store still queued on the document's worker would write into the folder after it
// was removed; the purge waits for the worker's jobs first.
TEST_F(LibraryEntriesTest, APurgeWaitsForTheWorkersJobs)
{
    const entry::Id id = writeDocument();
    auto library = loadLibrary();
    // Must exist before the worker is acquired, so that workers.last() is the fake behind that
    // worker.
    entrytest::FakeWorkerFactory workers;
    auto document = std::static_pointer_cast<Document>(library->entry(id));
    DocumentWorkerPointer worker
        = document->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded);
    ASSERT_NE(worker, nullptr);
    auto *fake = workers.last();
    fake->hold();
    const QString lateFile = path(id.toString() + QStringLiteral("/late.qz"));
    // The job makes the folder again if it is gone, so running it after the purge would bring the
    // entry's folder back with a stray page in it.
    worker->requestThreadCallback([lateFile] {
        QDir().mkpath(QFileInfo(lateFile).path());
        qztest::writeFile(lateFile, "page");
    });
    // The release has to come from another thread, since purgeEntry blocks this one until the held
    // job has run. The delay gives the purge time to start waiting first.
    std::thread releaser([fake] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        fake->release();
    });
    EXPECT_TRUE(library->purgeEntry(id));
    releaser.join();
    // Runs whatever is still queued before looking for the file; otherwise the check could pass
    // merely because the job had not run yet.
    worker->completeJobs();
    EXPECT_FALSE(exists(id.toString() + QStringLiteral("/late.qz")));
    worker.reset();
}

TEST_F(LibraryEntriesTest, ImportedEntriesGoUnderTheirParent)
{
    const entry::Id folder = writeFolder();
    auto library = loadLibrary();
    // Exists only in memory at this point; the metadata file found at the end was stored by
    // onImported.
    const auto imported
        = std::make_shared<Document>(entry::Id(entry::createUuidString()), root(), crdt::Uuid());
    imported->setVisibleName(QStringLiteral("Book"));
    QSignalSpy announced(library.get(), &Library::entryImported);
    library->onImported(imported, std::static_pointer_cast<Collection>(library->entry(folder)));
    EXPECT_EQ(imported->parent()->id(), folder);
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced[0][0].toString(), QStringLiteral("Book"));
    // Any lock taken on the entry during the import must have been given back by the time
    // onImported returns.
    EXPECT_EQ(imported->lockLevel(), 0);
    EXPECT_TRUE(exists(imported->id().toString() + QStringLiteral(".metadata")));
}

} // namespace
