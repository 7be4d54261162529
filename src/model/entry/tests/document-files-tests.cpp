/*
 * Exercises what a Document does with the files around it: its directories, deletion, thumbnails,
 * conflict copies and stale resources. The tests lay out files by id and suffix, call the
 * document, then look at the disk, the log and the signals. Heavier jobs go to a worker, replaced
 * here by a fake that counts how often one was created and records what it was asked to do.
 * Several tests depend on the event loop running before results can be read, since completions may
 * arrive later.
 */
#include "entry/document.h"

#include "document-test-support.h"

#include "testsupport/category-log.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using entrytest::DocumentTest;
using entrytest::FakeWorkerFactory;
using Operation = fstest::FailingFileSystem::Operation;
using qztest::CategoryLogCapture;

class DocumentFiles : public DocumentTest
{
protected:
    FakeWorkerFactory workers;
};

TEST_F(DocumentFiles, CreatingDirectories)
{
    const auto document = makeDocument();
    const QString id = document->id().toString();
    // A leftover from an earlier run: creating a directory that exists must also empty it.
    writeFile(id + QStringLiteral(".textconversion/old.json"), "x");
    EXPECT_TRUE(document->createDirectories(Document::TextConversion | Document::Pages));
    EXPECT_TRUE(QDir(path(id + QStringLiteral(".textconversion"))).isEmpty());
    EXPECT_TRUE(QFileInfo(path(id)).isDir());
    // Zero selects no directory, and having nothing to do counts as success for both calls.
    EXPECT_TRUE(document->createDirectories(0));
    EXPECT_TRUE(document->deleteDirectories(0));
    EXPECT_TRUE(document->deleteDirectories(Document::AllDirectories));
    EXPECT_FALSE(exists(id));
}

TEST_F(DocumentFiles, DeletingANotebook)
{
    const entry::Id id = writeDocument(QJsonObject {{"fileType", "notebook"}});
    const auto document = loadDocument(id);
    document->createDirectories(Document::AllDirectories);
    EXPECT_TRUE(document->deleteFiles());
    // The empty suffix stands for the directory named by the bare id, which holds the page files.
    for (const char *suffix : {".metadata", ".content", ".local", "", ".thumbnails"})
        EXPECT_FALSE(exists(id.toString() + QLatin1String(suffix))) << suffix;
}

TEST_F(DocumentFiles, DeletingStopsWhenTheEntryFilesStay)
{
    const entry::Id id = writeDocument(QJsonObject {{"fileType", "pdf"}});
    writeFile(id.toString() + QStringLiteral(".pdf"), "%PDF");
    writeFile(id.toString() + QStringLiteral(".pagedata"), "Blank\n");
    const auto document = loadDocument(id);
    document->createDirectories(Document::AllDirectories);
    // The entry's own files go first. While .metadata is still there the document still exists, so
    // its PDF, page data and thumbnails have to stay with it.
    fileSystem.fail(Operation::Remove, QStringLiteral(".metadata"));
    CategoryLogCapture log("qz.document.entry");
    EXPECT_FALSE(document->deleteFiles());
    EXPECT_EQ(log.messages(QtCriticalMsg),
              QStringList {"Document::deleteFiles : failed to delete entry"});
    EXPECT_TRUE(exists(id.toString() + QStringLiteral(".pdf")));
    EXPECT_TRUE(exists(id.toString() + QStringLiteral(".pagedata")));
    EXPECT_TRUE(exists(id.toString() + QStringLiteral(".thumbnails")));
}

TEST_F(DocumentFiles, ALaterStepFailsButTheRestRun)
{
    const entry::Id id = writeDocument(QJsonObject {{"fileType", "epub"}});
    for (const char *suffix : {".epub", ".epubindex", ".pdf", ".glyphs"})
        writeFile(id.toString() + QLatin1String(suffix), "x");
    const auto document = loadDocument(id);
    // The failing file is neither the only nor the last one: the others must still be removed,
    // while the overall result stays false and a single error is logged.
    fileSystem.fail(Operation::Remove, QStringLiteral(".epubindex"));
    CategoryLogCapture log("qz.document.entry");
    EXPECT_FALSE(document->deleteFiles());
    EXPECT_EQ(log.messages(QtCriticalMsg),
              QStringList {"Document::deleteFiles : failed to delete external file"});
    EXPECT_FALSE(exists(id.toString() + QStringLiteral(".epub")));
    EXPECT_FALSE(exists(id.toString() + QStringLiteral(".pdf")));
    EXPECT_FALSE(exists(id.toString() + QStringLiteral(".glyphs")));
}

TEST_F(DocumentFiles, MarkedResourcesGoThroughTheWorker)
{
    const auto document = makeDocument();
    // An empty list returns before a worker is acquired, so none is created.
    document->deleteMarkedResources({});
    EXPECT_EQ(workers.created(), 0);
    const QString page = entry::createUuidString();
    document->deleteMarkedResources({page});
    ASSERT_EQ(workers.created(), 1);
    EXPECT_EQ(workers.markedPages(), std::vector<std::vector<QString>> {{page}});
    const auto archived = makeDocument();
    // An archived document is refused a worker, so the request ends in a logged error instead of a
    // deletion.
    archived->setArchived(true);
    CategoryLogCapture log("qz.document.entry");
    archived->deleteMarkedResources({page});
    EXPECT_TRUE(
        log.messages(QtCriticalMsg).contains("Cannot acquire worker for resource deletion"));
}

TEST_F(DocumentFiles, Thumbnails)
{
    const auto document = makeDocument();
    document->setCurrentFormatVersion();
    document->setPageCount(3);
    const QString id = document->id().toString();
    for (int i = 0; i < 3; ++i)
        writeFile(id + ".thumbnails/" + document->pageIdAt(i) + ".png", "png");
    // Makes page 1 the cover, which ExceptCover then spares. Of pages 0 and 1 passed further down,
    // only page 0 loses its thumbnail.
    document->setLastOpenedPage(1);
    // Only the cover: nothing reaches the worker.
    document->deleteThumbnails({document->pageIdAt(1)}, Document::ThumbnailDeleteMode::ExceptCover);
    EXPECT_EQ(workers.created(), 0);
    document->deleteThumbnails({document->pageIdAt(0), document->pageIdAt(1)},
                               Document::ThumbnailDeleteMode::ExceptCover);
    EXPECT_FALSE(exists(id + ".thumbnails/" + document->pageIdAt(0) + ".png"));
    EXPECT_TRUE(exists(id + ".thumbnails/" + document->pageIdAt(1) + ".png"));

    QSignalSpy missing(document.get(), &Document::missingThumbnailRequested);
    // Pages run from 0 to 2, so 3 is out of range and asks for nothing. Page 0 is in range but its
    // file was just deleted, so it yields no path and emits one request carrying its index.
    EXPECT_FALSE(document->thumbnailForPage(3).has_value());
    EXPECT_EQ(missing.count(), 0);
    EXPECT_FALSE(document->thumbnailForPage(0).has_value());
    ASSERT_EQ(missing.count(), 1);
    EXPECT_EQ(missing.at(0).at(0).toInt(), 0);
    EXPECT_EQ(document->thumbnailForPage(2),
              path(id + ".thumbnails/" + document->pageIdAt(2) + ".png"));
    // The cover's file still exists, so without force the count stays at 1; with true a request
    // goes out regardless and it becomes 2.
    document->requestCoverThumbnail(false);
    EXPECT_EQ(missing.count(), 1);
    document->requestCoverThumbnail(true);
    EXPECT_EQ(missing.count(), 2);
}

TEST_F(DocumentFiles, TheEpubCoverComesFirst)
{
    const auto document = makeDocument();
    document->setCurrentFormatVersion();
    document->setFileType(Document::FileType::Ebook);
    document->setPageCount(1);
    const QString id = document->id().toString();
    writeFile(id + ".thumbnails/" + document->pageIdAt(0) + ".png", "png");
    // Both candidates exist, so the result shows precedence: cover.png wins over the image named
    // after page 0.
    writeFile(id + ".thumbnails/cover.png", "png");
    EXPECT_EQ(document->thumbnailForPage(0), path(id + ".thumbnails/cover.png"));
}

TEST_F(DocumentFiles, UpdatedPagesKeepTheCoverThumbnail)
{
    const auto document = makeDocument();
    document->setCurrentFormatVersion();
    document->setPageCount(2);
    const QString id = document->id().toString();
    for (int i = 0; i < 2; ++i)
        writeFile(id + ".thumbnails/" + document->pageIdAt(i) + ".png", "png");
    QSignalSpy missing(document.get(), &Document::missingThumbnailRequested);
    // No last opened page was set, so page 0 is the cover. Its outdated image stays on disk to be
    // shown until the new one arrives, hence the request for index 0; page 1's image is simply
    // dropped.
    document->updatedPages({document->pageIdAt(0), document->pageIdAt(1)});
    EXPECT_TRUE(exists(id + ".thumbnails/" + document->pageIdAt(0) + ".png"));
    EXPECT_FALSE(exists(id + ".thumbnails/" + document->pageIdAt(1) + ".png"));
    ASSERT_EQ(missing.count(), 1);
    EXPECT_EQ(missing.at(0).at(0).toInt(), 0);
}

class DocumentConflicts : public DocumentTest
{
protected:
    FakeWorkerFactory workers;
};

TEST_F(DocumentConflicts, NoConflictFilesNeedNoWorker)
{
    const auto document = loadDocument(writeDocument(QJsonObject {{"fileType", "notebook"}}));
    document->processConflictingPathsAndUpdateState();
    EXPECT_EQ(workers.created(), 0);
    EXPECT_FALSE(document->hasSyncError());
}

TEST_F(DocumentConflicts, PathsThatAreNoPageCopies)
{
    // Each row breaks one part of the expected form, a page id followed by .qz and a lower case
    // conflict suffix, and names the warning that part produces.
    const struct
    {
        const char *name;
        const char *copy;
        const char *warning;
    } rows[] = {
        {"content copy", ".content.remote", "Unsupported path - missing qz extension: "},
        {"bad page id", "/notapage.qz.remote", "Unsupported path - bad pageId: "},
        {"capital suffix", "/PAGE.qz.REMOTE", "Unsupported path - missing conflict extension: "},
    };
    for (const auto &row : rows) {
        const entry::Id id = writeDocument(QJsonObject {{"fileType", "notebook"}});
        QString copy = id.toString() + QLatin1String(row.copy);
        // Only the upper case placeholder is replaced, so the third row gets a valid page id and
        // fails on .REMOTE alone. The other two rows pass through unchanged.
        copy.replace(QStringLiteral("PAGE"), entry::createUuidString());
        writeFile(copy, "x");
        const auto document = makeDocument(id);
        // Run after the copy is written, so that the document knows of it before processing
        // starts.
        document->updateFromDisk();
        CategoryLogCapture log("qz.document.entry");
        document->processConflictingPathsAndUpdateState();
        EXPECT_TRUE(log.messages(QtWarningMsg).contains(QLatin1String(row.warning) + path(copy)))
            << row.name;
        // Left for the entry's own processing, the copy is a conflict.
        EXPECT_TRUE(document->hasSyncError()) << row.name;
        EXPECT_EQ(workers.created(), 0) << row.name;
    }
}

TEST_F(DocumentConflicts, ArchivedDocumentsDropTheirCopies)
{
    const entry::Id id = writeDocument(QJsonObject {{"fileType", "notebook"}});
    // An empty marker file is enough to make the document count as archived when it is read from
    // disk.
    writeFile(id.toString() + QStringLiteral(".cloudarchive"), {});
    const QString first = pageFile(id, entry::createUuidString()) + QStringLiteral(".remote");
    const QString second = pageFile(id, entry::createUuidString()) + QStringLiteral(".remote");
    writeFile(first, "x");
    writeFile(second, "x");
    const auto document = makeDocument(id);
    document->updateFromDisk();
    CategoryLogCapture log("qz.document.entry");
    document->processConflictingPathsAndUpdateState();
    EXPECT_FALSE(exists(first));
    EXPECT_FALSE(exists(second));
    // One warning for each of the two copies removed; no merge is attempted, so no worker is
    // needed.
    EXPECT_EQ(log.messages(QtWarningMsg).filter("Document archived, removing conflict file").size(),
              2);
    EXPECT_EQ(workers.created(), 0);
}

// The worker merges the copies; the entry's state changes on the entry's own thread.
TEST_F(DocumentConflicts, PageCopiesAreResolvedByTheWorker)
{
    const entry::Id id
        = writeDocument(QJsonObject {{"fileType", "notebook"}, {"formatVersion", 2}});
    auto document = loadDocument(id);
    document->setPageCount(1);
    const QString page = document->pageIdAt(0);
    const QString copy = pageFile(id, page) + QStringLiteral(".remote");
    writeFile(copy, "x");
    document->updateFromDisk();
    // This file and the flag put the document in a failed state first, so the cleared error at the
    // end is a result of the processing and not the starting value.
    writeFile(id.toString() + QStringLiteral(".failure"), "f");
    document->setSyncError(true);
    QThread *statusThread = nullptr;
    // A direct connection runs the lambda on whichever thread emits. A queued one would move it to
    // the receiver's thread and hide a state change made on the worker's.
    QObject::connect(
        document.get(), &Entry::statusChanged, document.get(),
        [&] { statusThread = QThread::currentThread(); }, Qt::DirectConnection);
    QSignalSpy stores(document.get(), &Entry::requestStoreChangesAndUpload);
    document->processConflictingPathsAndUpdateState();
    ASSERT_EQ(workers.created(), 1);
    // Retained by the document until its jobs have run.
    const QPointer<entrytest::FakeDocumentWorker> worker = workers.last();
    ASSERT_TRUE(worker);
    // The list is copied out at once, because the worker may be gone as soon as the event loop
    // runs below.
    const std::vector<QString> resolved = [&] {
        worker->completeJobs();
        return worker->resolvedConflicts;
    }();
    EXPECT_TRUE(entrytest::waitUntil([&] { return stores.count() == 1; }));
    EXPECT_EQ(resolved, std::vector<QString> {page});
    EXPECT_TRUE(entrytest::waitUntil([&] { return worker.isNull(); }));
    EXPECT_FALSE(exists(copy));
    EXPECT_FALSE(document->hasSyncError());
    EXPECT_EQ(statusThread, QThread::currentThread());
}

class DocumentStaleResources : public DocumentTest
{
protected:
    FakeWorkerFactory workers;
};

TEST_F(DocumentStaleResources, AnEmptyListStillGoesThroughTheWorker)
{
    const entry::Id id = writeDocument(QJsonObject {{"fileType", "notebook"}});
    // The directory has to exist for the listing to succeed with no entries; a missing one takes
    // the failure path instead.
    makeDir(id.toString());
    const auto document = loadDocument(id);
    // Holding the pointer keeps the worker alive beyond the clean-up, so that its records can be
    // read afterwards.
    const DocumentWorkerPointer held
        = document->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded);
    QSignalSpy done(document.get(), &Document::cleanupStaleResourcesCompleted);
    document->onCleanupStaleResources();
    EXPECT_TRUE(done.wait(2000));
    // wait() returns at the first signal, so pending events are run once more to let a second
    // completion show itself.
    QCoreApplication::processEvents();
    ASSERT_EQ(done.count(), 1);
    EXPECT_TRUE(done.at(0).at(1).toBool());
    ASSERT_EQ(workers.last()->staleCleanups.size(), 1u);
    EXPECT_TRUE(workers.last()->staleCleanups.front().empty());
}

// A clean-up that cannot take the lock still ends with exactly one completion, false, or
// the library's queue of clean-ups would stop for good.
TEST_F(DocumentStaleResources, OneCompletionOnEveryPath)
{
    // The timeouts are static and thus shared by all entries. At 10 ms a blocked lock gives up
    // quickly; the last line of the test sets longer values again for the tests that follow.
    Entry::setLockTimeouts(std::chrono::milliseconds(10), std::chrono::milliseconds(10));
    const entry::Id id = writeDocument(QJsonObject {{"fileType", "notebook"}});
    writeFile(id.toString() + "/" + entry::createUuidString() + ".staleresources", {});
    const auto document = loadDocument(id);
    // A second object for the same id takes the lock, so the clean-up of the first cannot get it.
    const auto elsewhere = makeDocument(id);
    ASSERT_TRUE(elsewhere->lock());
    DocumentWorkerPointer held
        = document->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded);
    QSignalSpy done(document.get(), &Document::cleanupStaleResourcesCompleted);
    document->onCleanupStaleResources();
    EXPECT_TRUE(done.wait(2000));
    // Five times the lock timeout, enough for a late second completion to be counted.
    QTest::qWait(50);
    ASSERT_EQ(done.count(), 1);
    EXPECT_FALSE(done.at(0).at(1).toBool());
    // The one stale file was listed and handed to the worker, so the failure came after that, at
    // the lock.
    EXPECT_EQ(workers.last()->staleCleanups.front().size(), 1u);
    EXPECT_TRUE(elsewhere->unlock());

    // Without a worker.
    held.reset();
    document->setArchived(true);
    QSignalSpy again(document.get(), &Document::cleanupStaleResourcesCompleted);
    document->onCleanupStaleResources();
    // No waiting here: without a worker the completion is emitted before the call returns. The
    // failed listing below behaves the same way.
    ASSERT_EQ(again.count(), 1);
    EXPECT_FALSE(again.at(0).at(1).toBool());
    // And a listing that fails.
    const auto missing = makeDocument();
    QSignalSpy failed(missing.get(), &Document::cleanupStaleResourcesCompleted);
    missing->onCleanupStaleResources();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_FALSE(failed.at(0).at(1).toBool());
    Entry::setLockTimeouts(std::chrono::milliseconds(1000), std::chrono::milliseconds(30000));
}

} // namespace
