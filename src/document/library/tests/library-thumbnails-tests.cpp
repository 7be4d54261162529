/*
 * Checks how a library turns a document's missingThumbnailRequested signal into tasks of its
 * thumbnail queue, and how those tasks are merged, dropped or interrupted and thumbnail folders
 * purged. The usual path is to write entries into the folder, load a library from it, emit the
 * signal and read from a fake worker which page numbers reached it. Holding a worker keeps its
 * task running, so that the running task and the pending ones behind it can be looked at before
 * release. Workers are addressed by index, in the order in which the documents were set up.
 */
#include "library-test-support.h"

#include "library/generatethumbnailtask.h"

#include "fake-document-worker.h"

#include "testsupport/category-log.h"
#include "testsupport/qstring-print.h"

#include <thread>

using namespace pefm::libs::library;
using entrytest::waitUntil;
using librarytest::LibraryTest;

namespace {

class LibraryThumbnailTest : public LibraryTest
{
protected:
    // A loaded document with four pages.
    std::shared_ptr<Document> document(Library &library, const entry::Id &id)
    {
        // The cast is unchecked: the id must name a loaded entry of type DocumentType.
        auto doc = std::static_pointer_cast<Document>(library.entry(id));
        QStringList pages;
        for (int i = 0; i < 4; ++i)
            pages.append(entry::createUuidString());
        // The list and the count set below agree on four pages, so valid page numbers run from 0
        // to 3.
        doc->setPageAndTemplateLists(pages, {}, {});
        doc->ensurePageMap();
        doc->setPageCount(4);
        // Kept alive by the test, so that what it was asked can be read afterwards.
        held.push_back(doc->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded));
        return doc;
    }
    // Two of them, their workers created in that order.
    std::pair<std::shared_ptr<Document>, std::shared_ptr<Document>>
    twoDocuments(Library &library, const entry::Id &a, const entry::Id &b)
    {
        // The first call is complete before the second starts, which ties worker(0) to a and
        // worker(1) to b.
        auto first = document(library, a);
        return {first, document(library, b)};
    }
    // The index counts the calls of document() in the test, from 0; at() throws for a document
    // that was never set up. The cast relies on the fake factory having made the worker.
    entrytest::FakeDocumentWorker &worker(size_t index)
    {
        return static_cast<entrytest::FakeDocumentWorker &>(*held.at(index));
    }
    // Reads the pending tasks, in queue order, as pairs of document id and page; the running task
    // is not among them. The qobject_cast goes unchecked, so the queue may hold nothing but
    // thumbnail tasks.
    static std::vector<std::pair<entry::Id, int>> queued(TaskQueue &queue)
    {
        std::vector<std::pair<entry::Id, int>> tasks;
        for (const auto &task : queue.pendingTasks()) {
            const auto *thumbnail = qobject_cast<GenerateThumbnailTask *>(task.get());
            tasks.emplace_back(thumbnail->document()->id(), thumbnail->page());
        }
        return tasks;
    }

    entrytest::FakeWorkerFactory workers;
    // One worker per document() call. Declared after the factory, so these pointers are destroyed
    // before it.
    std::vector<DocumentWorkerPointer> held;
};

// Page 3 is asked for twice per document. A's first request runs and its second meets the running
// task; B's first waits and its second meets the queued one. That leaves one running task, one
// pending and two debug messages.
TEST_F(LibraryThumbnailTest, OneTaskPerPageWhileItIsQueuedOrRunning)
{
    const entry::Id a = writeDocument();
    const entry::Id b = writeDocument();
    auto library = loadLibrary();
    auto [docA, docB] = twoDocuments(*library, a, b);
    // Both workers are held before the first request; otherwise A's task could end before its
    // duplicate arrives, and the duplicate would be scheduled as a new task.
    worker(0).hold();
    worker(1).hold();
    qztest::CategoryLogCapture log("qz.library", true);
    Q_EMIT docA->missingThumbnailRequested(3);
    Q_EMIT docA->missingThumbnailRequested(3);
    Q_EMIT docB->missingThumbnailRequested(3);
    Q_EMIT docB->missingThumbnailRequested(3);
    EXPECT_EQ(library->thumbnailQueue().runningTasks().size(), 1u);
    EXPECT_EQ(queued(library->thumbnailQueue()), (std::vector<std::pair<entry::Id, int>> {{b, 3}}));
    EXPECT_EQ(log.messages(QtDebugMsg).filter("Thumbnail job already scheduled").size(), 2);

    worker(0).release();
    worker(1).release();
    ASSERT_TRUE(waitUntil([&] { return !library->thumbnailQueue().isRunningTasks(); }));
    EXPECT_EQ(worker(0).thumbnails, std::vector<int> {3});
    EXPECT_EQ(worker(1).thumbnails, std::vector<int> {3});
    // The tasks gave their level of the documents' locks back.
    EXPECT_EQ(docA->lockLevel(), 0);
}

// Page 1 exists in the document, so the archived flag alone accounts for the request being
// ignored.
TEST_F(LibraryThumbnailTest, ArchivedDocumentsGetNone)
{
    const entry::Id a = writeDocument();
    auto library = loadLibrary();
    auto doc = document(*library, a);
    doc->setArchived(true);
    Q_EMIT doc->missingThumbnailRequested(1);
    EXPECT_FALSE(library->thumbnailQueue().isRunningTasks());
    EXPECT_TRUE(worker(0).thumbnails.empty());
}

// Page 40 of a four-page document still reaches the worker. The task has to end even so, because
// the queue runs one task at a time and those behind it would wait forever.
TEST_F(LibraryThumbnailTest, APageBeyondTheLastStillFinishes)
{
    const entry::Id a = writeDocument();
    auto library = loadLibrary();
    auto doc = document(*library, a);
    Q_EMIT doc->missingThumbnailRequested(40);
    ASSERT_TRUE(waitUntil([&] { return !library->thumbnailQueue().isRunningTasks(); }));
    EXPECT_EQ(worker(0).thumbnails, std::vector<int> {40});
}

// With A's page 0 held, A's pages 1, 2 and 3 and B's page 1 are pending. Clearing A drops three
// tasks with one warning each and leaves B's task to run once page 0 is done.
TEST_F(LibraryThumbnailTest, ClearingDropsOnlyThePendingTasksOfThatDocument)
{
    const entry::Id a = writeDocument();
    const entry::Id b = writeDocument();
    auto library = loadLibrary();
    auto [docA, docB] = twoDocuments(*library, a, b);
    worker(0).hold();
    for (int page : {0, 1, 2, 3})
        Q_EMIT docA->missingThumbnailRequested(page);
    Q_EMIT docB->missingThumbnailRequested(1);
    qztest::CategoryLogCapture log("qz.library");
    library->clearThumbnailQueue(docA);
    EXPECT_EQ(log.messages(QtWarningMsg).size(), 3);
    EXPECT_EQ(queued(library->thumbnailQueue()), (std::vector<std::pair<entry::Id, int>> {{b, 1}}));
    ASSERT_EQ(library->thumbnailQueue().runningTasks().size(), 1u);
    // The running task of A finishes as it would have.
    worker(0).release();
    ASSERT_TRUE(waitUntil([&] { return !library->thumbnailQueue().isRunningTasks(); }));
    EXPECT_EQ(worker(0).thumbnails, std::vector<int> {0});
    EXPECT_EQ(worker(1).thumbnails, std::vector<int> {1});
}

// Only the first document has a thumbnail folder on disk. The second counts as purged too, without
// a warning: the number in the message is that of documents, not of folders removed.
TEST_F(LibraryThumbnailTest, PurgeRemovesEveryThumbnailFolder)
{
    const entry::Id a = writeDocument();
    const entry::Id b = writeDocument();
    writeFile(a.toString() + QStringLiteral(".thumbnails/p.png"), "x");
    auto library = loadLibrary();
    qztest::CategoryLogCapture log("qz.library");
    library->purgeThumbnails();
    EXPECT_FALSE(exists(a.toString() + QStringLiteral(".thumbnails")));
    EXPECT_TRUE(log.messages(QtWarningMsg).isEmpty());
    EXPECT_EQ(log.messages(QtInfoMsg), QStringList {"Purged thumbnails for 2 documents"});
    Q_UNUSED(b);
}

TEST_F(LibraryThumbnailTest, APurgeThatFailsGoesOnWithTheOthers)
{
    writeDocument(QStringLiteral("Stuck"));
    auto library = loadLibrary();
    // Set after loading, so that only the purge runs into the failure. No thumbnail folder was
    // written for this document, yet the failed removal is reported under its visible name.
    fileSystem.fail(fstest::FailingFileSystem::Operation::Remove, QStringLiteral(".thumbnails"));
    qztest::CategoryLogCapture log("qz.library");
    library->purgeThumbnails();
    EXPECT_EQ(log.messages(QtWarningMsg), QStringList {"Failed to purge thumbnails for \"Stuck\""});
}

TEST_F(LibraryThumbnailTest, WithoutAWorkerTheTaskFailsAndTheQueueGoesOn)
{
    const entry::Id a = writeDocument();
    auto library = loadLibrary();
    // Fetched directly, since document() would create a worker and keep it alive, and the task
    // could then use that one despite the empty factory.
    auto doc = std::static_pointer_cast<Document>(library->entry(a));
    setDocumentWorkerFactory({});
    qztest::CategoryLogCapture log("qz.entry.tasks");
    Q_EMIT doc->missingThumbnailRequested(1);
    EXPECT_FALSE(library->thumbnailQueue().isRunningTasks());
    EXPECT_EQ(log.messages(QtWarningMsg).filter("Unable to aquire worker").size(), 1);
}

} // namespace

namespace {

TEST_F(LibraryThumbnailTest, InterruptingAllDocumentsEmptiesTheQueueAndStopsTheWorkers)
{
    const entry::Id a = writeDocument();
    const entry::Id b = writeDocument();
    auto library = loadLibrary();
    auto [docA, docB] = twoDocuments(*library, a, b);
    worker(0).hold();
    Q_EMIT docA->missingThumbnailRequested(0);
    Q_EMIT docA->missingThumbnailRequested(1);
    Q_EMIT docB->missingThumbnailRequested(1);
    // This thread is inside interruptAllDocuments() while the worker is held, so the release has
    // to come from another one.
    std::thread releaser([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        worker(0).release();
    });
    library->interruptAllDocuments();
    // Joined ahead of the checks; a std::thread destroyed while still joinable ends the program.
    releaser.join();
    EXPECT_FALSE(library->thumbnailQueue().isRunningTasks());
    EXPECT_TRUE(library->thumbnailQueue().pendingTasks().empty());
    // Both workers are interrupted once, including B's, whose task was still pending.
    EXPECT_EQ(worker(0).interrupts, 1);
    EXPECT_EQ(worker(1).interrupts, 1);
    // Nothing of the queue was started after the interruption.
    EXPECT_TRUE(worker(1).thumbnails.empty());
    EXPECT_EQ(docA->lockLevel(), 0);
}

} // namespace
