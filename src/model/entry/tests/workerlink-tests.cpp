/*
 * Follows a document worker from the first request to its destruction. The link asks its factory
 * for a worker when none exists, hands the same one to later callers, and owns it only while told
 * to retain it. A fake worker records its loads, its starting thread and its interrupts, and a
 * guarded pointer shows when it is gone. Destruction and starts from another thread may need the
 * event loop, so the tests wait for them.
 */
#include "document/workerlink.h"

#include "entry-test-support.h"
#include "fake-document-worker.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using entrytest::FakeDocumentWorker;
using entrytest::waitUntil;
using LoadType = IDocumentWorker::DocumentLoadType;

// A link whose factory makes fake workers, queues their first load as a document's does,
// and can be told to refuse.
class WorkerLinkAlone : public ::testing::Test
{
protected:
    QObject context;
    bool refuse = false;
    std::vector<bool> asked;
    // Turns null when the worker is destroyed, so a test can watch its end without keeping it
    // alive.
    QPointer<FakeDocumentWorker> made;
    WorkerLink link {&context, [this](bool unconditionalLoad) -> DocumentWorkerPointer {
                         asked.push_back(unconditionalLoad);
                         // An empty pointer is the refusal; the request is recorded before it, so
                         // refused requests count in asked too.
                         if (refuse)
                             return {};
                         auto *worker = new FakeDocumentWorker({});
                         worker->requestLoadDocument(unconditionalLoad
                                                         ? LoadType::Unconditional
                                                         : LoadType::NotIfPreviouslyFailed);
                         made = worker;
                         return DocumentWorkerPointer(worker, DocumentWorkerDeleter());
                     }};

    // Lets go of a retained worker while the members that the factory uses still exist.
    ~WorkerLinkAlone() override { link.clear(); }
};

TEST_F(WorkerLinkAlone, MakesOneWorkerAndHandsItOutAgain)
{
    EXPECT_EQ(link.existing(), nullptr);
    EXPECT_TRUE(asked.empty()) << "only asking makes nothing";

    const DocumentWorkerPointer worker = link.acquire(false);
    ASSERT_TRUE(worker);
    EXPECT_TRUE(made->isStarted());
    EXPECT_EQ(made->startedOn, QThread::currentThread());
    EXPECT_EQ(link.existing(), worker);
    EXPECT_EQ(link.acquire(false), worker);
    // Asked to load again, the one there is loads whatever its last load found.
    EXPECT_EQ(link.acquire(true), worker);
    // Three calls to acquire reached the factory once. Of the two later ones, just the
    // unconditional one added a load, so the worker has two in total.
    EXPECT_EQ(asked, std::vector<bool> {false});
    EXPECT_EQ(made->loads,
              (std::vector<LoadType> {LoadType::NotIfPreviouslyFailed, LoadType::Unconditional}));
}

TEST_F(WorkerLinkAlone, ARefusalLeavesNoWorkerAndTheNextAskTriesAgain)
{
    refuse = true;
    EXPECT_EQ(link.acquire(true), nullptr);
    EXPECT_EQ(link.existing(), nullptr);
    refuse = false;
    EXPECT_TRUE(link.acquire(false));
    // The refusal was not remembered: the second request reached the factory again, with its own
    // load flag.
    EXPECT_EQ(asked, (std::vector<bool> {true, false}));
}

TEST_F(WorkerLinkAlone, MadeOffTheGuiThreadItStartsOnTheGuiThread)
{
    DocumentWorkerPointer worker;
    // The join makes it certain that the pointer is set before it is read here.
    std::thread([&] { worker = link.acquire(false); }).join();
    ASSERT_TRUE(worker);
    // The worker already belongs to this thread when acquire returns, but its start is waited for,
    // as it may still be pending in this thread's event loop.
    EXPECT_EQ(made->thread(), QThread::currentThread());
    EXPECT_TRUE(waitUntil([&] { return made->isStarted(); }));
    EXPECT_EQ(made->startedOn, QThread::currentThread());
}

// The link alone keeps no worker alive.
TEST_F(WorkerLinkAlone, TheLastHolderEndsTheWorker)
{
    DocumentWorkerPointer worker = link.acquire(false);
    const QPointer<FakeDocumentWorker> watched = made;
    worker.reset();
    EXPECT_TRUE(waitUntil([&] { return watched.isNull(); }));
    EXPECT_EQ(link.existing(), nullptr);
}

TEST_F(WorkerLinkAlone, ARetainedWorkerLivesUntilItsQueueRanEmpty)
{
    DocumentWorkerPointer worker = link.acquire(false);
    const QPointer<FakeDocumentWorker> watched = made;
    // Keeps the queue from running empty, so that the checks before release see a worker that
    // still has work.
    made->hold();
    std::atomic<bool> ran = false;
    worker->requestThreadCallback([&] { ran = true; });
    // The move gives up the test's own reference, leaving the link to keep the worker alive.
    link.retainUntilCompleted(std::move(worker));
    QCoreApplication::processEvents();
    EXPECT_FALSE(watched.isNull());
    EXPECT_TRUE(link.existing());
    made->release();
    EXPECT_TRUE(waitUntil([&] { return watched.isNull(); }));
    EXPECT_TRUE(ran);
}

TEST_F(WorkerLinkAlone, FinishRunsTheQueueAndClearLetsGo)
{
    // Without a worker there is nothing to finish, and the result is null.
    EXPECT_EQ(link.finish(), nullptr);
    DocumentWorkerPointer worker = link.acquire(false);
    const QPointer<FakeDocumentWorker> watched = made;
    std::atomic<bool> ran = false;
    worker->requestThreadCallback([&] {
        // The delay makes an early return from finish visible: ran would still be false.
        QThread::msleep(50);
        ran = true;
    });
    link.retainUntilCompleted(std::move(worker));
    worker = link.finish();
    EXPECT_EQ(worker.get(), watched.data());
    EXPECT_EQ(watched->interrupts, 1);
    EXPECT_TRUE(ran) << "finished before its queue ran";
    // Drops the test's reference, so that clear has to release the retained one before the worker
    // can end.
    worker.reset();

    // Also a retained worker is let go.
    link.clear();
    EXPECT_EQ(link.existing(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return watched.isNull(); }));
}

} // namespace
