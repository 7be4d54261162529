/*
 * Checks the job queue of DocumentWorker: how ids are given, in what order jobs run, and what
 * removing, aborting or merging them does to their completion. A test calls make() on its fixture
 * to create the worker and queues jobs before start(), so nothing takes them out yet and ids and
 * queue sizes can be compared exactly. After start(), completeJobs() waits until the queue has
 * been worked off. A completed job leaves "done" and its id in fixture.record, which the tests
 * then count.
 */
#include "worker-test-support.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

namespace {

using workertest::WorkerFixture;
using JobType = DocumentWorker::JobType;

// A job that brings its own id keeps it without moving the counter: after 1, 2 and the given 77
// the next id is 3, not 78.
TEST(DocumentWorkerQueue, IdsCountFromOneAndGivenIdsAreKept)
{
    WorkerFixture fixture;
    fixture.make();
    DocumentWorker &worker = *fixture.worker;
    EXPECT_EQ(worker.enqueueJob(JobType::PageJob, -1), 1u);
    EXPECT_EQ(worker.enqueueJob(JobType::PageJob, -1), 2u);
    DocumentWorker::Job given;
    given.type = JobType::PageJob;
    given.id = 77;
    EXPECT_EQ(worker.enqueueJob(given), 77u);
    EXPECT_EQ(worker.enqueueJob(JobType::PageJob, -1), 3u);
    EXPECT_EQ(worker.jobQueueSize(), 4);
}

TEST(DocumentWorkerQueue, JobsRunInOrderAndEachEndsWithCompletion)
{
    WorkerFixture fixture;
    fixture.make();
    DocumentWorker &worker = *fixture.worker;
    std::vector<int> order;
    std::mutex mutex;
    // The callbacks run on the worker's thread after the loop has moved on, so i is captured by
    // copy. They take the ids 1 to 3.
    for (int i = 0; i < 3; ++i)
        worker.requestThreadCallback([&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
        });
    // A page job that names no page, one of a kind without handler, and the boundary kind.
    worker.enqueueJob(JobType::StoreLines, -1);
    worker.enqueueJob(JobType::PageJob, -1);
    worker.start();
    ASSERT_TRUE(worker.completeJobs());
    EXPECT_EQ(order, std::vector<int>({0, 1, 2}));
    // Ids 4 and 5 are the two jobs queued with page -1: a job that finds nothing to do still
    // completes, once.
    for (int id = 1; id <= 5; ++id)
        EXPECT_EQ(fixture.record.count(QStringLiteral("done %1").arg(id)), 1) << id;
}

TEST(DocumentWorkerQueue, RemovedAndAbortedJobsEndWithoutCompletion)
{
    WorkerFixture fixture;
    fixture.make();
    DocumentWorker &worker = *fixture.worker;
    const QString a = fixture.pageId(0);
    const QString b = fixture.pageId(1);
    worker.enqueueJob(JobType::StoreLines, a); // 1
    worker.enqueueJob(JobType::StoreLines, b); // 2
    const quint64 aborted = worker.enqueueJob(JobType::LoadLines, a); // 3
    worker.enqueueJob(JobType::GenerateThumbnail, 1); // 4
    // Kind and page must both match: job 2 stores another page and job 3 loads page a, so job 1
    // alone is removed.
    worker.removePendingJobs(JobType::StoreLines, -1, a);
    worker.abortJob(aborted);
    // An unknown id changes nothing; jobs 2 and 4 remain.
    worker.abortJob(999);
    EXPECT_EQ(worker.jobQueueSize(), 2);
    worker.start();
    ASSERT_TRUE(worker.completeJobs());
    EXPECT_EQ(fixture.record.count("done 1"), 0);
    EXPECT_EQ(fixture.record.count("done 2"), 1);
    EXPECT_EQ(fixture.record.count("done 3"), 0);
    EXPECT_EQ(fixture.record.count("done 4"), 1);
}

TEST(DocumentWorkerQueue, AbortOfTheRunningJobInterruptsItsOwnFlag)
{
    WorkerFixture fixture;
    fixture.make();
    DocumentWorker &worker = *fixture.worker;
    std::atomic<bool> started {false};
    std::atomic<bool> release {false};
    const quint64 id = worker.requestThreadCallback([&] {
        started = true;
        while (!release)
            QThread::msleep(1);
    });
    worker.start();
    // The abort has to meet the job while it runs: one still in the queue would be taken out and
    // never complete.
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 5000));
    worker.abortJob(id);
    // The callback watches this flag and not the abort, so completeJobs() would otherwise wait on
    // it. A job aborted while running still reports completion.
    release = true;
    ASSERT_TRUE(worker.completeJobs());
    EXPECT_EQ(fixture.record.count(QStringLiteral("done %1").arg(id)), 1);
}

TEST(DocumentWorkerQueue, CompleteJobsBeforeStartDoesNotWait)
{
    WorkerFixture fixture;
    fixture.make();
    qztest::CategoryLogCapture log("qz.docworker");
    // No thread is there to empty the queue, so the call returns false and warns instead of
    // waiting.
    EXPECT_FALSE(fixture.worker->completeJobs());
    EXPECT_EQ(fixture.worker->jobQueueSize(), 0);
    EXPECT_TRUE(log.messages(QtWarningMsg)
                    .contains(" -> worker thread is not running, not waiting to complete.."));
}

TEST(DocumentWorkerQueue, WorkerNeverStartedRunsNothing)
{
    WorkerFixture fixture;
    fixture.make();
    bool ran = false;
    fixture.worker->requestThreadCallback([&] { ran = true; });
    // Destroying the worker drops the queued callback without running or completing it.
    fixture.worker.reset();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(fixture.record.snapshot().empty());
}

TEST(DocumentWorkerQueue, PageJobResolvesItsPageByIdBeforeIndex)
{
    WorkerFixture fixture(6);
    fixture.make();
    DocumentWorker &worker = *fixture.worker;
    int seenIndex = -1;
    DocumentWorker::Job job;
    job.type = JobType::SceneCallbackOnThread;
    job.page = 3;
    job.pageId = fixture.pageId(5);
    job.payload = QVariant::fromValue(SceneCallback([&](Scene *scene) {
        seenIndex = worker.pageIndexForId(fixture.pageId(5));
        return scene != nullptr;
    }));
    worker.enqueueJob(job);
    // Page -1 without an id fails when the page is looked up; page 0 is found, so that job gets as
    // far as the choice by kind and is reported as unhandled.
    qztest::CategoryLogCapture log("qz.docworker");
    worker.enqueueJob(JobType::LastJob, -1);
    worker.enqueueJob(JobType::LastJob, 0);
    worker.start();
    ASSERT_TRUE(worker.completeJobs());
    EXPECT_EQ(seenIndex, 5);
    const QStringList warnings = log.messages(QtWarningMsg);
    EXPECT_TRUE(warnings.contains("Invalid page -1/ when executing job of type JobType::LastJob"))
        << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings.contains("Unhandled job type: JobType::LastJob page: 0"))
        << warnings.join('\n').toStdString();
}

TEST(DocumentWorkerQueue, StoreRequestsForOnePageLeaveOneJobAtTheEnd)
{
    WorkerFixture fixture;
    fixture.make();
    DocumentWorker &worker = *fixture.worker;
    const QString page = fixture.pageId(0);
    worker.requestStoreLines(page);
    worker.enqueueJob(JobType::PageJob, -1);
    // Replaces the request queued as id 1, although another job lies between them; the page job
    // and this one make the size of 2.
    const quint64 last = worker.requestStoreLines(page);
    EXPECT_EQ(worker.jobQueueSize(), 2);
    EXPECT_EQ(worker.pendingStorePageIds(), QStringList({page}));
    // The page count is one past the last index. Such a request queues nothing and returns 0,
    // which the counter never gives since it starts at 1.
    EXPECT_EQ(worker.requestStoreLines(fixture.pageMap.pageCount()), 0u);
    worker.start();
    ASSERT_TRUE(worker.completeJobs());
    EXPECT_EQ(fixture.record.count(QStringLiteral("done %1").arg(last)), 1);
    EXPECT_EQ(fixture.record.count("done 1"), 0);
}

TEST(DocumentWorkerQueue, StoreTimeoutComesFromTheEnvironment)
{
    struct Row
    {
        const char *value;
        int expected;
    };
    for (const Row &row :
         {Row {"0", 10000}, Row {"-5", 10000}, Row {"soon", 10000}, Row {"2500", 2500}}) {
        // Set before the worker is made. Zero, negative and non-numeric values fall back to 10000
        // ms, while 2500 is taken as given.
        qputenv("PELLOMA_STORE_TIMEOUT", row.value);
        WorkerFixture fixture;
        fixture.make();
        qztest::CategoryLogCapture log("qz.docworker", true);
        fixture.worker->start();
        EXPECT_TRUE(
            log.messages(QtDebugMsg)
                .contains(QStringLiteral("Using store lines timeout of %1ms").arg(row.expected)))
            << row.value;
    }
    // The environment belongs to the whole process, so a value left here would reach the workers
    // of later tests.
    qunsetenv("PELLOMA_STORE_TIMEOUT");
}

} // namespace
