/*
 * Exercises how a Document creates, shares, retains and lets go of its page worker, and how its
 * page lock nests and blocks between threads. Fake workers from a factory stand in for real ones,
 * so a test can read what a worker was told, hold its queue and emit its signals from its own
 * thread. The test body runs as the GUI thread, and much of what a worker reports takes effect
 * only once that thread's event loop runs. Tests therefore check state before pumping events and
 * again after, and the order of those two checks matters.
 */
#include "entry/document.h"
#include "entry/library-cache.h"

#include "document-test-support.h"

#include "testsupport/category-log.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using entrytest::DocumentTest;
using entrytest::FakeDocumentWorker;
using entrytest::FakeWorkerFactory;
using qztest::CategoryLogCapture;
using Behavior = Document::WorkerAcquireBehavior;
using LoadType = IDocumentWorker::DocumentLoadType;

class DocumentWorkerLink : public DocumentTest
{
protected:
    // A member of the derived fixture, so it is destroyed before the DocumentTest base; documents
    // and workers held as locals of a test body go earlier still.
    FakeWorkerFactory workers;
};

TEST_F(DocumentWorkerLink, ExistingOnlyCreatesNothing)
{
    const auto document = makeDocument();
    EXPECT_EQ(document->acquireDocumentWorker(Behavior::ExistingOnly), nullptr);
    EXPECT_EQ(workers.created(), 0);
}

// CreateIfNeeded asks for a load that respects an earlier failure, unlike CreateAndLoad in the
// next test, which loads unconditionally.
TEST_F(DocumentWorkerLink, ANewWorkerIsWiredAndLoads)
{
    const auto document = makeDocument();
    document->setVisibleName(QStringLiteral("Doc"));
    document->setPassword(QStringLiteral("pw"), 60000);
    const DocumentWorkerPointer worker = document->acquireDocumentWorker(Behavior::CreateIfNeeded);
    ASSERT_TRUE(worker);
    // A plain pointer is enough here because the worker held above keeps the fake alive to the end
    // of the test.
    FakeDocumentWorker *fake = workers.last();
    EXPECT_TRUE(fake->isStarted());
    EXPECT_EQ(fake->setup.visibleName, QStringLiteral("Doc"));
    EXPECT_EQ(fake->setup.password, QStringLiteral("pw"));
    EXPECT_EQ(fake->setup.files.id(), document->id());
    EXPECT_EQ(fake->loads, std::vector<LoadType> {LoadType::NotIfPreviouslyFailed});
    EXPECT_EQ(document->acquireDocumentWorker(Behavior::ExistingOnly), worker);
    // The setup carried the name only as it was at creation, so a later rename has to be passed on
    // to the live worker separately.
    document->setVisibleName(QStringLiteral("Renamed"));
    EXPECT_EQ(fake->visibleNames, QStringList {"Renamed"});
}

TEST_F(DocumentWorkerLink, CreateAndLoadOnAnExistingWorker)
{
    const auto document = makeDocument();
    const DocumentWorkerPointer worker = document->acquireDocumentWorker(Behavior::CreateAndLoad);
    EXPECT_EQ(workers.last()->loads, std::vector<LoadType> {LoadType::Unconditional});
    EXPECT_EQ(document->acquireDocumentWorker(Behavior::CreateAndLoad), worker);
    // The second call reuses the worker but still orders another load, hence two entries in the
    // list with one worker created.
    EXPECT_EQ(workers.last()->loads,
              (std::vector<LoadType> {LoadType::Unconditional, LoadType::Unconditional}));
    EXPECT_EQ(workers.created(), 1);
}

// Whichever thread comes first creates the worker, and the other must be given the same one. The
// results are plain variables, so they may be read only after both joins.
TEST_F(DocumentWorkerLink, TwoThreadsGetOneWorker)
{
    const auto document = makeDocument();
    DocumentWorkerPointer first;
    DocumentWorkerPointer second;
    std::thread a([&] { first = document->acquireDocumentWorker(Behavior::CreateIfNeeded); });
    std::thread b([&] { second = document->acquireDocumentWorker(Behavior::CreateIfNeeded); });
    a.join();
    b.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(workers.created(), 1);
    // Made on another thread, it starts on the GUI thread's event loop.
    EXPECT_FALSE(workers.last()->isStarted());
    EXPECT_EQ(workers.last()->thread(), QThread::currentThread());
    // The joins above ran no events, which is why the start was still pending; waiting here lets
    // the event loop deliver it.
    EXPECT_TRUE(entrytest::waitUntil([&] { return workers.last()->isStarted(); }));
    EXPECT_EQ(workers.last()->startedOn, QThread::currentThread());
}

TEST_F(DocumentWorkerLink, ArchivedDocumentsGetNone)
{
    const auto document = makeDocument();
    document->setArchived(true);
    CategoryLogCapture log("qz.document.entry");
    EXPECT_EQ(document->acquireDocumentWorker(Behavior::CreateIfNeeded), nullptr);
    EXPECT_EQ(log.messages(QtWarningMsg),
              QStringList {"Creating worker for archived document:" + document->id().toString()});
}

TEST_F(DocumentWorkerLink, TheLastHolderOffTheGuiThreadDeletesLater)
{
    const auto document = makeDocument();
    DocumentWorkerPointer worker = document->acquireDocumentWorker(Behavior::CreateIfNeeded);
    // A QPointer turns null when its object is destroyed, so it shows the moment of deletion
    // without keeping the worker alive.
    const QPointer<FakeDocumentWorker> fake = workers.last();
    // The move leaves the local pointer empty, so the reset inside the thread drops the last
    // reference there and not in the test body.
    std::thread([held = std::move(worker)]() mutable { held.reset(); }).join();
    EXPECT_FALSE(fake.isNull());
    // The object still exists at this point, but with its last holder gone the document must not
    // hand it out again.
    EXPECT_EQ(document->acquireDocumentWorker(Behavior::ExistingOnly), nullptr);
    EXPECT_TRUE(entrytest::waitUntil([&] { return fake.isNull(); }));
}

TEST_F(DocumentWorkerLink, AnInitialLoadThatChangesPagesStoresOnce)
{
    // The hook has to be set before the worker is acquired, since acquiring creates the worker and
    // starts the load that changes pages.
    workers.onCreate = [](FakeDocumentWorker &worker) { worker.loadChangesPages = true; };
    const auto document = makeDocument();
    document->setVisibleName(QStringLiteral("Doc"));
    const QString metadata = document->id().toString() + QStringLiteral(".metadata");
    const DocumentWorkerPointer worker = document->acquireDocumentWorker(Behavior::CreateIfNeeded);
    EXPECT_TRUE(entrytest::waitUntil([&] { return exists(metadata); }));
    worker->completeJobs();
    // With the file removed, any further store shows up as the file coming back.
    QFile::remove(path(metadata));
    document->setVisibleName(QStringLiteral("Again"));
    // A later page change is not the initial load's.
    Q_EMIT worker->pagesChanged();
    // The page change is emitted once from the test's thread and once from the worker's, as
    // neither path may store.
    worker->requestThreadCallback([&] { Q_EMIT worker->pagesChanged(); });
    worker->completeJobs();
    // Processing events twice gives work that was queued by the first round a chance to run before
    // the file is checked for.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(exists(metadata));
}

TEST_F(DocumentWorkerLink, RetainedUntilTheQueueRunsEmpty)
{
    const auto document = makeDocument();
    DocumentWorkerPointer worker = document->acquireDocumentWorker(Behavior::CreateIfNeeded);
    FakeDocumentWorker *fake = workers.last();
    // Holding the queue before the job is requested guarantees that the job is still waiting when
    // the worker is handed over.
    fake->hold();
    const QPointer<FakeDocumentWorker> watched = fake;
    bool ran = false;
    worker->requestThreadCallback([&] { ran = true; });
    // The move gives away the test's own reference, so from here only the document's retention
    // keeps the worker alive.
    document->retainWorkerUntilCompleted(std::move(worker));
    QCoreApplication::processEvents();
    EXPECT_FALSE(watched.isNull());
    fake->release();
    EXPECT_TRUE(entrytest::waitUntil([&] { return watched.isNull(); }));
    EXPECT_TRUE(ran);
}

// A share of a document just shared: the first share's end of queue reaches the document
// only after the worker was taken again and given a new job.
TEST_F(DocumentWorkerLink, RetainedAgainBeforeTheFirstSleepArrivesStaysForTheNewJobs)
{
    const auto document = makeDocument();
    DocumentWorkerPointer worker = document->acquireDocumentWorker(Behavior::CreateIfNeeded);
    FakeDocumentWorker *fake = workers.last();
    const QPointer<FakeDocumentWorker> watched = fake;
    // Atomic because the count is raised on the worker's thread and read here.
    std::atomic<int> sleeps = 0;
    // A direct connection runs the lambda on the emitting thread. A queued one would need the GUI
    // event loop, which must not run yet.
    QObject::connect(fake, &IDocumentWorker::aboutToSleep, fake, [&] { ++sleeps; },
                     Qt::DirectConnection);
    document->retainWorkerUntilCompleted(std::move(worker));
    // Asleep on its thread, while the GUI thread has not yet heard of it.
    const QDeadlineTimer deadline(5000);
    // Polls with a plain sleep and no event processing, since running events would deliver the
    // very notice that has to stay undelivered.
    while (sleeps == 0 && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(sleeps, 0);

    // ExistingOnly can succeed only because the first retention is still in force.
    worker = document->acquireDocumentWorker(Behavior::ExistingOnly);
    ASSERT_EQ(worker.get(), fake);
    fake->hold();
    std::atomic<bool> ran = false;
    worker->requestThreadCallback([&] { ran = true; });
    document->retainWorkerUntilCompleted(std::move(worker));
    // Now the notice from the first sleep arrives. It is out of date, as a second job is held in
    // the queue, so the document must not let the worker go on it.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_FALSE(watched.isNull()) << "let go with a job still queued";
    fake->release();
    EXPECT_TRUE(entrytest::waitUntil([&] { return watched.isNull(); }));
    EXPECT_TRUE(ran);
}

TEST_F(DocumentWorkerLink, StoredLinesAskForAnUpload)
{
    const auto document = makeDocument();
    document->setCurrentFormatVersion();
    document->setPageCount(1);
    const DocumentWorkerPointer worker = document->acquireDocumentWorker(Behavior::CreateIfNeeded);
    QSignalSpy uploads(document.get(), &Entry::uploadRequested);
    const QString page = document->pageIdAt(0);
    worker->requestThreadCallback([&] { Q_EMIT worker->linesStored(0, page, 10); });
    worker->completeJobs();
    // Checked before any event is processed, so the mark must have been made during the emission
    // itself, while the upload request below needs the event loop.
    EXPECT_TRUE(document->isSizeInBytesDirty()) << "marked on the worker thread";
    EXPECT_TRUE(uploads.wait(2000));
    EXPECT_TRUE(document->pageMap().modifiedTime(page).has_value());
    document->setLinesStoredTriggersUpload(false);
    worker->requestThreadCallback([&] { Q_EMIT worker->linesStored(0, page, 10); });
    worker->completeJobs();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The spy still counts the first request, so a total of 1 means the second store added none.
    EXPECT_EQ(uploads.count(), 1);
}

TEST_F(DocumentWorkerLink, WorkerPageMapsGoThroughThePendingMap)
{
    const auto document = makeDocument();
    document->setCurrentFormatVersion();
    document->setPageCount(1);
    const DocumentWorkerPointer worker = document->acquireDocumentWorker(Behavior::CreateIfNeeded);
    // Works on its own copy, so the document stays at one page until the worker's signals are
    // taken in; one page plus the one added gives the 2 expected below.
    PageMap theirs = document->pageMap();
    theirs.addPage(entry::createUuidString(), QString(), -1, InsertMode::Normal);
    QSignalSpy counts(document.get(), &Document::pageCountChanged);
    worker->requestThreadCallback([&] {
        Q_EMIT worker->pageMapChanged(theirs);
        Q_EMIT worker->pageMapMerged();
    });
    EXPECT_TRUE(counts.wait(2000));
    EXPECT_EQ(document->pageCount(), 2);
}

class DocumentPageLock : public DocumentTest
{ };

TEST_F(DocumentPageLock, UnlockWithoutLock)
{
    const auto document = makeDocument();
    CategoryLogCapture log("qz.document.entry");
    // A refused unlock must not push the level below zero, or later locks would be counted from
    // the wrong base.
    EXPECT_FALSE(document->unLockPages());
    EXPECT_EQ(log.messages(QtWarningMsg).size(), 1);
    EXPECT_EQ(document->lockLevel(), 0);
}

TEST_F(DocumentPageLock, AnotherThreadWaits)
{
    const auto document = makeDocument();
    ASSERT_TRUE(document->lockPages());
    // Ensures that the other thread is running before the pause below starts, so the pause is
    // spent on its attempt to lock and not on its start-up.
    std::promise<void> started;
    std::atomic<bool> locked = false;
    CategoryLogCapture log("qz.document.entry");
    std::thread other([&] {
        started.set_value();
        locked = document->lockPages();
        document->unLockPages();
    });
    started.get_future().wait();
    QThread::msleep(100);
    EXPECT_FALSE(locked);
    // Another thread's release changes nothing.
    std::thread([&] { EXPECT_FALSE(document->unLockPages()); }).join();
    EXPECT_FALSE(locked);
    EXPECT_TRUE(document->unLockPages());
    other.join();
    EXPECT_TRUE(locked);
    EXPECT_EQ(document->lockLevel(), 0);
    const QStringList warnings = log.messages(QtWarningMsg);
    // Matches by text, so warnings about other matters do not disturb the count; the one expected
    // here comes from the thread that had to wait.
    EXPECT_EQ(warnings.filter("Could not grab page mutex").size(), 1);
    EXPECT_EQ(warnings.filter("Trying to relock at same thread").size(), 0);
}

// A second hold on the owner's thread counts a level instead of waiting for itself.
TEST_F(DocumentPageLock, ReentrantForItsOwner)
{
    const auto document = makeDocument();
    ASSERT_TRUE(document->lockPages());
    CategoryLogCapture log("qz.document.entry");
    ASSERT_TRUE(document->lockPages());
    EXPECT_EQ(log.messages(QtWarningMsg), QStringList {"Trying to relock at same thread"});
    // The level goes from 1 to 2 on the second lock. The first unlock brings it to 1, which still
    // shuts out the other thread, and the second to 0, which lets it in.
    EXPECT_EQ(document->lockLevel(), 2);
    EXPECT_TRUE(document->unLockPages());
    std::atomic<bool> locked = false;
    std::thread other([&] {
        locked = document->lockPages();
        document->unLockPages();
    });
    QThread::msleep(50);
    EXPECT_FALSE(locked) << "one level is still held";
    EXPECT_TRUE(document->unLockPages());
    other.join();
    EXPECT_TRUE(locked);
    EXPECT_EQ(document->lockLevel(), 0);
}

TEST_F(DocumentPageLock, AContestedEntryLockLeavesThePagesFree)
{
    // Short limits make the attempt against the contested entry lock fail quickly.
    Entry::setLockTimeouts(std::chrono::milliseconds(10), std::chrono::milliseconds(10));
    const auto document = makeDocument();
    const auto elsewhere = makeDocument(document->id());
    ASSERT_TRUE(elsewhere->lock());
    EXPECT_FALSE(document->lockPages());
    EXPECT_TRUE(elsewhere->unlock());
    // Tried from a new thread on purpose: if the failed attempt had kept the pages locked, this
    // thread could simply lock them again as their owner and the leftover would go unnoticed.
    std::thread([&] {
        EXPECT_TRUE(document->lockPages());
        EXPECT_TRUE(document->unLockPages());
    }).join();
    // The limits are set on the class and not on one document, so they would otherwise carry over
    // into later tests of the same process.
    Entry::setLockTimeouts(std::chrono::milliseconds(1000), std::chrono::milliseconds(30000));
}

// The library loader's thread loads an entry and hands it its deleted resources while the GUI
// thread waits for the loader; nothing on that road may wait for the GUI thread.
TEST_F(DocumentWorkerLink, TheLoaderThreadNeverWaitsForTheGuiThread)
{
    const entry::Id id = writeDocument(QJsonObject {{"fileType", "notebook"}});
    std::shared_ptr<Document> loaded;
    QThread *gui = QThread::currentThread();
    // The async policy forces a thread of its own; a deferred call would run only when its result
    // is asked for.
    auto loader = std::async(std::launch::async, [&] {
        auto document = makeDocument(id);
        const LibraryCache cache(root());
        document->load(document->loadMetadataFileFromDisk(), cache);
        document->deleteMarkedResources({entry::createUuidString()});
        // A QObject can be pushed to another thread only from the one it lives on, so the loader
        // must do this before handing the document over.
        document->moveToThread(gui);
        loaded = document;
    });
    // The GUI thread blocks on the loader without running its event loop.
    ASSERT_EQ(loader.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the loader thread waited for the GUI thread";
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->thread(), gui);
    // The marking happens once the GUI thread runs again.
    EXPECT_TRUE(entrytest::waitUntil([&] { return workers.markedPages().size() == 1; }));
}

} // namespace
