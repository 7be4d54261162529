#include "library-test-support.h"

#include "library/workarea.h"

#include "fake-document-worker.h"

#include "entryfile/entry-files.h"
#include "entryfile/helper-functions.h"

#include "filesystem/file-locker.h"

#include "testsupport/category-log.h"
#include "testsupport/qstring-print.h"

#include <QDir>
#include <QSignalSpy>

#include <atomic>
#include <thread>

#include <ostream>
#include <string>

using namespace pefm::libs::library;
using librarytest::LibraryTest;

namespace {

class LibraryCleanupTest : public LibraryTest
{
protected:
    ~LibraryCleanupTest() override { setWorkAreaRecoveries({}); }
};

struct LeftoverCase
{
    const char *name;
    // Made relative to the library folder; "<id>" is a fresh entry id, "<kept>" the id of an
    // entry whose metadata file exists.
    const char *path;
    bool directory;
    bool removed;
};

void PrintTo(const LeftoverCase &row, std::ostream *out)
{
    *out << row.name << " (" << row.path << (row.directory ? ", a folder" : "") << ")";
}

class LeftoverTest : public LibraryCleanupTest, public ::testing::WithParamInterface<LeftoverCase>
{ };

TEST_P(LeftoverTest, GoesOrStaysAtTheNextLoad)
{
    const LeftoverCase &row = GetParam();
    const entry::Id kept = writeDocument();
    // Whole, so that its load stores nothing: a store would write over its temporary files.
    writeFile(kept.toString() + QStringLiteral(".content"), R"({"fileType":"notebook"})");
    QString relative = QString::fromUtf8(row.path);
    relative.replace(QStringLiteral("<id>"), entry::createUuidString());
    relative.replace(QStringLiteral("<kept>"), kept.toString());
    if (row.directory)
        writeFile(relative + QStringLiteral("/inside"));
    else
        writeFile(relative, "x");
    auto library = loadLibrary();
    EXPECT_EQ(!exists(relative), row.removed) << relative.toStdString();
    EXPECT_TRUE(exists(kept.toString() + QStringLiteral(".metadata")));
}

INSTANTIATE_TEST_SUITE_P(
    Leftovers, LeftoverTest,
    ::testing::Values(LeftoverCase {"zip", "<id>_1.zip", false, true},
                      // The patterns have never minded case.
                      LeftoverCase {"zipInCapitals", "<id>_3.ZIP", false, true},
                      LeftoverCase {"failureInCapitals", "<id>.FAILURE", false, true},
                      LeftoverCase {"glyphs", "notes.glyphs", false, true},
                      LeftoverCase {"downloadingWithDots", "<kept>_a.b.downloading", false, true},
                      LeftoverCase {"uploading", "<id>_2.uploading", false, true},
                      LeftoverCase {"failureOfAGoneEntry", "<id>.failure", false, true},
                      // Writes through a temporary file that a kill cut short before the
                      // rename.
                      LeftoverCase {"interruptedMetadataWrite", "<kept>.metadata.tmp", false, true},
                      LeftoverCase {"interruptedContentWrite", "<kept>.content.tmp", false, true},
                      LeftoverCase {"interruptedPagedataWrite", "<kept>.pagedata.tmp", false, true},
                      LeftoverCase {"interruptedWriteOfAGoneEntry", "<id>.metadata.tmp", false,
                                    true},
                      // Read back by the loaders when what they copy is missing.
                      LeftoverCase {"legacyLinesCopy", "<kept>.lines.tmp", false, false},
                      LeftoverCase {"pageFileCopy", "<kept>/page.qz.tmp", false, false},
                      LeftoverCase {"temporaryOfNoEntryFile", "<kept>.notes.tmp", false, false},
                      LeftoverCase {"userTemporary", "notes.tmp", false, false},
                      LeftoverCase {"failureOfAKeptEntry", "<kept>.failure", false, false},
                      // What an import copies in first, before it stores any metadata.
                      LeftoverCase {"importedPdfOfNoEntry", "<id>.pdf", false, true},
                      LeftoverCase {"importedBookOfNoEntry", "<id>.epub", false, true},
                      // What it writes before its first page is drawn and its metadata last.
                      LeftoverCase {"importedContentOfNoEntry", "<id>.content", false, true},
                      LeftoverCase {"importedPagedataOfNoEntry", "<id>.pagedata", false, true},
                      LeftoverCase {"pagedataOfAKeptEntry", "<kept>.pagedata", false, false},
                      LeftoverCase {"userContent", "notes.content", false, false},
                      LeftoverCase {"pdfOfAKeptEntry", "<kept>.pdf", false, false},
                      LeftoverCase {"bookOfAKeptEntry", "<kept>.epub", false, false},
                      LeftoverCase {"userPdf", "report.pdf", false, false},
                      LeftoverCase {"thumbnailsOfAGoneEntry", "<id>.thumbnails", true, true},
                      LeftoverCase {"thumbnailsOfAKeptEntry", "<kept>.thumbnails", true, false},
                      LeftoverCase {"folderOfAKeptEntry", "<kept>", true, false},
                      // Judged as a folder, not as a transfer file.
                      LeftoverCase {"folderNamedZip", "<kept>.zip", true, false},
                      // Names that are no entry id are none of the library's business.
                      LeftoverCase {"bracedFolder", "{<id>}", true, false},
                      LeftoverCase {"bracedFailure", "{<id>}.failure", false, false},
                      LeftoverCase {"userFolder", "Photos", true, false}),
    [](const auto &info) { return info.param.name; });

// The program makes no links: one in the library is somebody else's, and the clean-up or a
// later delete through it would empty the folder it points to.
TEST_F(LibraryCleanupTest, NothingIsRemovedThroughALink)
{
    struct Row
    {
        const char *name;
        // "<id>" is the entry's id; the link points to a folder holding the canary.
        const char *link;
        bool withMetadata;
        const char *warning;
    };
    const std::vector<Row> rows = {
        {"orphan entry folder", "<id>", false, "Not removing '<path>' - it is a symbolic link"},
        {"orphan thumbnails", "<id>.thumbnails", false,
         "Not removing '<path>' - it is a symbolic link"},
        {"document folder", "<id>", true, "Refusing entry <id>: <path> is a symbolic link"},
        {"document thumbnails", "<id>.thumbnails", true,
         "Refusing entry <id>: <path> is a symbolic link"},
        {"document content file", "<id>.content", true,
         "Refusing entry <id>: <path> is a symbolic link"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::TempDir outside;
        const QString canary = outside.writeFile("canary.qz", "alive");
        const entry::Id id
            = row.withMetadata ? writeDocument() : entry::Id(entry::createUuidString());
        const QString link = path(QString::fromUtf8(row.link).replace("<id>", id.toString()));
        ASSERT_TRUE(QFile::link(outside.filePath(""), link));
        qztest::CategoryLogCapture log("*");
        auto library = loadLibrary();
        EXPECT_EQ(qztest::readFile(canary), "alive");
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(library->entry(id), nullptr);
        const QString warning
            = QString::fromUtf8(row.warning).replace("<id>", id.toString()).replace("<path>", link);
        EXPECT_TRUE(log.messages(QtWarningMsg).contains(warning)) << warning.toStdString();
        library.reset();
        QFile::remove(link);
    }
}

// A link that appears after the load: deleting the entry leaves what it points to alone.
TEST_F(LibraryCleanupTest, PurgingAnEntryDoesNotGoThroughALink)
{
    const entry::Id id = writeDocument();
    auto library = loadLibrary();
    ASSERT_NE(library->entry(id), nullptr);
    qztest::TempDir outside;
    const QString canary = outside.writeFile("canary.qz", "alive");
    const QString link = path(id.toString());
    QDir(link).removeRecursively();
    ASSERT_TRUE(QFile::link(outside.filePath(""), link));
    library->purgeEntry(id);
    EXPECT_EQ(qztest::readFile(canary), "alive");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QFile::remove(link);
}

TEST_F(LibraryCleanupTest, AMissingFolderStillLoads)
{
    auto library = std::make_unique<Library>(LibraryConfig {root() + "gone/", 2000});
    fileSystem.fail(fstest::FailingFileSystem::Operation::Remove);
    ASSERT_TRUE(library->init());
    ASSERT_TRUE(entrytest::waitUntil([&] { return library->isReady(); }));
    EXPECT_EQ(fileSystem.calls(fstest::FailingFileSystem::Operation::Remove), 0);
}

// Another process may be writing a new entry while this one starts: what belongs to an
// entry whose lock is held stays.
TEST_F(LibraryCleanupTest, LeftoversOfALockedEntryStay)
{
    const entry::Id busy(entry::createUuidString());
    writeFile(busy.toString() + QStringLiteral("/page.qz"), "x");
    writeFile(busy.toString() + QStringLiteral("_1.downloading"), "x");
    // The writer's rename is still to come.
    writeFile(busy.toString() + QStringLiteral(".metadata.tmp"), "x");
    FileLocker holder(entry::Files::lockFilePath(busy));
    ASSERT_TRUE(holder.try_lock());
    auto library = loadLibrary();
    EXPECT_TRUE(exists(busy.toString() + QStringLiteral("/page.qz")));
    EXPECT_TRUE(exists(busy.toString() + QStringLiteral("_1.downloading")));
    EXPECT_TRUE(exists(busy.toString() + QStringLiteral(".metadata.tmp")));
}

// A kill in the middle of an import leaves the file it copied in and the lock it held, with
// no metadata to make them a document; a holder that lives keeps both.
TEST_F(LibraryCleanupTest, AnImportCutShortLeavesNeitherItsFileNorItsLock)
{
    const entry::Id cut(entry::createUuidString());
    const entry::Id busy(entry::createUuidString());
    const entry::Id lockOnly(entry::createUuidString());
    for (const entry::Id &id : {cut, busy})
        writeFile(id.toString() + QStringLiteral(".pdf"), "%PDF-1.7");
    // What the killed holder left: the file, but no lock on it.
    for (const entry::Id &id : {cut, lockOnly}) {
        QFile lock(entry::Files::lockFilePath(id));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly)) << lock.fileName().toStdString();
    }
    FileLocker holder(entry::Files::lockFilePath(busy));
    ASSERT_TRUE(holder.try_lock());
    const entry::Id kept = writeDocument();
    writeFile(kept.toString() + QStringLiteral(".pdf"), "%PDF-1.7");

    auto library = loadLibrary();
    EXPECT_FALSE(exists(cut.toString() + QStringLiteral(".pdf")));
    EXPECT_FALSE(QFileInfo::exists(entry::Files::lockFilePath(cut)));
    EXPECT_TRUE(exists(busy.toString() + QStringLiteral(".pdf")));
    EXPECT_TRUE(QFileInfo::exists(entry::Files::lockFilePath(busy)));
    EXPECT_TRUE(exists(kept.toString() + QStringLiteral(".pdf")));
    EXPECT_NE(library->entry(kept), nullptr);
    // Only where lock files live in the library folder is a lone one the library's to clear.
    const bool locksInLibrary = QFileInfo(entry::Files::lockFilePath(lockOnly)).absolutePath()
        == QFileInfo(path(lockOnly.toString())).absolutePath();
    EXPECT_EQ(QFileInfo::exists(entry::Files::lockFilePath(lockOnly)), !locksInLibrary);
}

TEST_F(LibraryCleanupTest, TheCleanUpWaitsForTheEnumerationLock)
{
    const QString orphan = entry::createUuidString() + QStringLiteral(".thumbnails/a.png");
    writeFile(orphan, "x");
    FileLocker holder(entry::file::libraryEnumerationLockPath());
    ASSERT_TRUE(holder.try_lock());
    auto library = makeLibrary();
    std::atomic<bool> keptWhileHeld = false;
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        keptWhileHeld = exists(orphan);
        holder.unlock();
    });
    ASSERT_TRUE(library->init());
    ASSERT_TRUE(entrytest::waitUntil([&] { return library->isReady(); }));
    releaser.join();
    EXPECT_TRUE(keptWhileHeld.load());
    EXPECT_FALSE(exists(orphan));
}

struct WorkAreaCase
{
    const char *name;
    bool recoveryRegistered;
    bool copyMarker;
    bool workAreaRemoved;
};

void PrintTo(const WorkAreaCase &row, std::ostream *out)
{
    *out << row.name << " (recovery " << row.recoveryRegistered << ", copy marker "
         << row.copyMarker << ")";
}

class WorkAreaTest : public LibraryCleanupTest, public ::testing::WithParamInterface<WorkAreaCase>
{ };

TEST_P(WorkAreaTest, RecoversInterruptedCopiesBeforeRemovingTheWorkArea)
{
    const WorkAreaCase &row = GetParam();
    writeFile(QStringLiteral(".workarea/scratch"), "x");
    if (row.copyMarker) {
        ASSERT_TRUE(
            entry::file::setDocumentCopyMarker(root(), entry::Id(entry::createUuidString())));
    }
    QStringList calls;
    if (row.recoveryRegistered) {
        setWorkAreaRecoveries({[&calls](const QString &) { calls.append("document"); },
                               [&calls](const QString &) { calls.append("page"); }});
    }
    auto library = loadLibrary();
    EXPECT_EQ(!exists(QStringLiteral(".workarea")), row.workAreaRemoved);
    EXPECT_EQ(calls, row.recoveryRegistered ? QStringList({"document", "page"}) : QStringList());
}

INSTANTIATE_TEST_SUITE_P(WorkArea, WorkAreaTest,
                         ::testing::Values(WorkAreaCase {"recoveredThenRemoved", true, true, true},
                                           WorkAreaCase {"noMarkersRemoved", false, false, true},
                                           WorkAreaCase {"markersWithoutRecoveryKept", false, true,
                                                         false}),
                         [](const auto &info) { return info.param.name; });

TEST_F(LibraryCleanupTest, WithoutAWorkAreaNoRecoveryRuns)
{
    int calls = 0;
    setWorkAreaRecoveries({[&calls](const QString &) { ++calls; }});
    auto library = loadLibrary();
    EXPECT_EQ(calls, 0);
}

// Stale documents are handed to their document one at a time, the next only once the
// previous one reported back; ids that are no document are dropped and the chain goes on.
TEST_F(LibraryCleanupTest, StaleDocumentsAreCleanedOneAfterTheOther)
{
    entrytest::FakeWorkerFactory workers;
    const entry::Id first = writeDocument();
    const entry::Id second = writeDocument();
    const entry::Id folder = writeFolder();
    for (const entry::Id &id : {first, second, folder})
        writeFile(id.toString() + u'/' + entry::createUuidString()
                  + QStringLiteral(".staleresources"));
    auto library = makeLibrary();
    QSignalSpy handed(library.get(), &Library::cleanupStaleResources);
    QSignalSpy completed(library.get(), &Library::cleanupStaleResourcesCompleted);
    qztest::CategoryLogCapture log("qz.library");
    ASSERT_TRUE(library->init());
    ASSERT_TRUE(entrytest::waitUntil([&] { return completed.size() == 2; }));
    EXPECT_EQ(handed.size(), 2);
    QList<entry::Id> ids {handed[0][0].value<entry::Id>(), handed[1][0].value<entry::Id>()};
    EXPECT_TRUE(ids.contains(first) && ids.contains(second));
    EXPECT_EQ(log.messages(QtWarningMsg).filter("non-document").size(), 1);
}

TEST_F(LibraryCleanupTest, AStaleIdReportedTwiceIsKeptOnce)
{
    auto library = loadLibrary();
    const entry::Id id(entry::createUuidString());
    library->onStaleResources({id});
    library->onStaleResources({id});
    qztest::CategoryLogCapture log("qz.library");
    library->onCleanupStaleResourcesCompleted(entry::Id(), true);
    EXPECT_EQ(log.messages(QtWarningMsg).filter("non-document").size(), 1);
}

} // namespace
