/*
 * Checks how long an upload may take, when its timer runs, and what happens when a document is
 * switched, put to sleep or closed. The manager is given documents through wrappers, and leaving a
 * document starts a completion that a task tracker can follow. That completion outlives the switch
 * and even the manager itself, so tests have to run the event loop until it has unlocked, stored
 * and asked for the upload.
 */
#include "entry/documentlockmanager.h"

#include "document-test-support.h"

#include "testsupport/category-log.h"

#include "timer/timer.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using entrytest::DocumentTest;
using entrytest::FakeWorkerFactory;
using namespace std::chrono_literals;

// Up to 1 MiB the base of 180000 ms applies. Beyond that each MiB adds a fifth of the base, so 5
// MiB gives 180000 + 5 * 36000 = 360000 ms. The result stops at four times the base, which 15 MiB
// already reaches.
TEST(DocumentLockManagerTimeout, GrowsWithThePendingBytes)
{
    // A value set outside the test would replace the base and shift every row.
    qunsetenv("DOCUMENT_UPLOAD_TIMEOUT");
    struct Row
    {
        const char *name;
        qint64 pending;
        std::chrono::milliseconds expected;
    };
    for (const Row &row : {
             Row {"nothing", 0, 180000ms},
             Row {"1 MiB", 1048576, 180000ms},
             Row {"1 MiB and a byte", 1048577, 216000ms},
             Row {"5 MiB", 5 * 1048576, 360000ms},
             Row {"10 MiB", 10 * 1048576, 540000ms},
             Row {"15 MiB", 15 * 1048576, 720000ms},
             Row {"100 MiB", 100 * 1048576, 720000ms},
         }) {
        EXPECT_EQ(DocumentLockManager::calculateUploadTimeout(row.pending).count(),
                  row.expected.count())
            << row.name;
    }
}

TEST(DocumentLockManagerTimeout, TheEnvironmentOverridesTheBase)
{
    qputenv("DOCUMENT_UPLOAD_TIMEOUT", "1000");
    qztest::CategoryLogCapture log("qz.documentlockmanager");
    // The growth applies to the overridden base as well: 10 MiB triples 1000 ms to 3000 ms.
    EXPECT_EQ(DocumentLockManager::calculateUploadTimeout(10 * 1048576), 3000ms);
    EXPECT_EQ(DocumentLockManager::getTimeout(), 1000ms);
    EXPECT_EQ(log.messages(QtWarningMsg).size(), 2) << "every computation warns";
    // Zero, a negative number and text that is no number all fall back to the built-in base.
    for (const char *ignored : {"0", "-5", "soon"}) {
        qputenv("DOCUMENT_UPLOAD_TIMEOUT", ignored);
        EXPECT_EQ(DocumentLockManager::getTimeout(), 180000ms) << ignored;
    }
    // The environment belongs to the whole process, so the last value would otherwise reach later
    // tests.
    qunsetenv("DOCUMENT_UPLOAD_TIMEOUT");
}

class DocumentLockManagerTest : public DocumentTest
{
protected:
    std::shared_ptr<Document> openDocument()
    {
        auto document = makeDocument();
        document->setCurrentFormatVersion();
        document->setPageCount(2);
        return document;
    }
    FakeWorkerFactory workers;
    // Outlives the managers of the test bodies, which are locals, so completions started by their
    // destructors still have a tracker to register with.
    TaskTracker tracker;
};

TEST_F(DocumentLockManagerTest, SwitchingDocumentsRunsOneCompletionEach)
{
    auto first = openDocument();
    auto second = openDocument();
    QmlDocumentWrapper firstWrapper(first);
    // A second wrapper around the same document, to show that the manager compares documents and
    // not wrappers.
    QmlDocumentWrapper sameDocument(first);
    QmlDocumentWrapper secondWrapper(second);
    DocumentLockManager manager;
    manager.setTaskTracker(&tracker);
    QSignalSpy changed(&manager, &DocumentLockManager::documentChanged);

    manager.setDocument(&firstWrapper);
    manager.setDocument(&sameDocument);
    EXPECT_EQ(changed.count(), 1) << "the same document through another wrapper";
    const Timer *timer = manager.uploadTimer();
    ASSERT_TRUE(timer);
    EXPECT_FALSE(timer->isActive());

    manager.setDocument(&secondWrapper);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(manager.uploadTimer(), timer) << "reused";
    EXPECT_EQ(tracker.runningTasks().size(), 1u) << "the first document's completion";
    EXPECT_TRUE(workers.workers()[0]->requests.contains("deferred"));

    manager.setDocument(nullptr);
    manager.setDocument(nullptr);
    // Closing raises the count from 2 to 3, and closing again with no document set adds nothing.
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(DocumentLockManagerTest, StoredLinesStartTheTimerUnlessAsleep)
{
    auto document = openDocument();
    QmlDocumentWrapper wrapper(document);
    DocumentLockManager manager;
    manager.setTaskTracker(&tracker);
    manager.setDocument(&wrapper);
    // A modification alone does not start the timer, and after a store has started it the next
    // modification stops it again, so it runs only while no newer edit is unstored.
    manager.pageModified();
    EXPECT_FALSE(manager.uploadTimer()->isActive());
    manager.linesStored(0, QStringLiteral("a"), 10);
    EXPECT_TRUE(manager.uploadTimer()->isActive());
    manager.pageModified();
    EXPECT_FALSE(manager.uploadTimer()->isActive());

    manager.setSleepState(true);
    manager.setSleepState(true);
    EXPECT_EQ(tracker.runningTasks().size(), 2u) << "a completion each time";
    manager.linesStored(7, QStringLiteral("b"), 20);
    // The sizes add up, 10 from before the sleep and 20 during it, even though the timer stays
    // off.
    EXPECT_EQ(manager.syncStats().pendingSize(), 30) << "recorded while asleep";
    EXPECT_FALSE(manager.uploadTimer()->isActive());
    manager.setSleepState(false);
    EXPECT_FALSE(manager.uploadTimer()->isActive()) << "waking starts nothing";
}

TEST_F(DocumentLockManagerTest, DestructionStillUploadsTheLastEdits)
{
    auto document = openDocument();
    QmlDocumentWrapper wrapper(document);
    {
        DocumentLockManager manager;
        manager.setTaskTracker(&tracker);
        manager.setDocument(&wrapper);
    }
    // The manager's destructor ran at the end of the block above, yet its completion is still
    // registered and has not finished.
    ASSERT_EQ(tracker.runningTasks().size(), 1u);
    EXPECT_TRUE(document->isChanged()) << "the task's unlock stores and uploads";
    QSignalSpy uploads(document.get(), &Entry::uploadRequested);
    // Waits up to 200 * 10 ms, about two seconds, for both the task's end and the upload request,
    // as either may come first.
    for (int i = 0; i < 200 && (tracker.isRunningTasks() || uploads.isEmpty()); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(tracker.isRunningTasks());
    EXPECT_EQ(uploads.count(), 1);
    // Upload-on-store is back on: a stored page asks for an upload by itself.
    uploads.clear();
    DocumentWorkerPointer worker
        = document->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded);
    const QString page = document->pageIdAt(0);
    worker->requestThreadCallback([&] { Q_EMIT worker->linesStored(0, page, 10); });
    EXPECT_TRUE(uploads.wait(2000));
}

// A stroke's page store waits a moment after the pen lifts; a document closed sooner has it
// flushed by the close. Its files on disk must then say it was modified, as they say after a
// store that ran out its wait, and go up once.
TEST_F(DocumentLockManagerTest, ClosingSoonAfterAnEditStoresItsModificationTime)
{
    struct Row
    {
        const char *name;
        bool withTracker;
        bool storeWaiting;
    };
    for (const Row &row : {
             Row {"tracked, a stroke waits", true, true},
             Row {"untracked, a stroke waits", false, true},
             Row {"tracked, nothing waits", true, false},
             Row {"untracked, nothing waits", false, false},
         }) {
        SCOPED_TRACE(row.name);
        auto document = openDocument();
        // A time far in the past, so any modification stamped with the current time is sure to be
        // greater.
        constexpr qint64 kBefore = 1000;
        document->setLastModified(kBefore);
        // Puts the old time on disk before the manager opens the document, so a later change in
        // the file can come only from the close.
        ASSERT_TRUE(document->store());
        const QString metadataFile = document->id().toString() + QStringLiteral(".metadata");
        const auto storedLastModified = [&] {
            return readJson(metadataFile).value(QStringLiteral("lastModified")).toString();
        };
        ASSERT_EQ(storedLastModified(), QString::number(kBefore));
        const QString page = document->pageIdAt(0);
        // Set before the manager gets the document, because opening it creates the worker.
        workers.onCreate = [&](FakeDocumentWorker &worker) {
            if (!row.storeWaiting)
                return;
            // Stands for the stroke still waiting: the lines are reported as stored only when the
            // close makes the worker run its deferred store.
            worker.deferredStore = [&worker, page] { Q_EMIT worker.linesStored(0, page, 10); };
        };
        QSignalSpy uploads(document.get(), &Entry::uploadRequested);
        QmlDocumentWrapper wrapper(document);
        // Declared before the manager and so destroyed after it, which keeps the tracker valid
        // during the manager's destructor.
        TaskTracker rowTracker;
        DocumentLockManager manager;
        if (row.withTracker)
            manager.setTaskTracker(&rowTracker);
        manager.setDocument(&wrapper);
        // The page view holds the worker as well, so it outlives the close.
        DocumentWorkerPointer view
            = document->acquireDocumentWorker(Document::WorkerAcquireBehavior::ExistingOnly);
        ASSERT_TRUE(view);
        manager.setDocument(nullptr);

        ASSERT_TRUE(entrytest::waitUntil(
            [&] {
                // With a stroke waiting, the unlock and the upload are not enough, because the new
                // modification time may reach the document separately.
                return document->lockLevel() == 0 && !uploads.isEmpty()
                    && (!row.storeWaiting || document->lastModified() != kBefore);
            },
            20000));
        // An upload asked for later still comes through its zero-delay timer.
        bool settled = false;
        QTimer::singleShot(0, [&] { settled = true; });
        ASSERT_TRUE(entrytest::waitUntil([&] { return settled; }));

        if (row.storeWaiting)
            EXPECT_GT(document->lastModified(), kBefore);
        else
            EXPECT_EQ(document->lastModified(), kBefore);
        // Compares the file with the document in memory, so a time that was updated but never
        // written to disk fails here.
        EXPECT_EQ(storedLastModified(), QString::number(document->lastModified()));
        EXPECT_EQ(uploads.count(), 1);
        // The hook refers to this round's row and page, so it must be gone before they go out of
        // scope.
        workers.onCreate = {};
    }
}

} // namespace
