/*
 * Checks how a NetworkWorker numbers, queues, starts, aborts and reports on its jobs. Jobs come
 * from the worker's makeJob with hold set, so they stay running until a test calls finish, fail or
 * abort, and the counts of started jobs don't hang on timing. No test runs an event loop itself,
 * so each expected effect must come about within the call that causes it.
 */
#include "sync_core/network-worker.h"

#include "job/job-fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using synctest::ProbeJob;

class NetworkWorkerTest : public synctest::ClientFixture
{
protected:
    std::shared_ptr<ProbeJob> heldJob(qzsync::NetworkWorker &worker)
    {
        auto job = worker.makeJob<ProbeJob>(qzsync::RequestContext {"s", 1, 0}, QByteArray("h"));
        job->hold = true;
        return job;
    }
};

TEST_F(NetworkWorkerTest, jobIdsCountFromOneWhetherOrNotTheJobsRun)
{
    qzsync::NetworkWorker worker(client.get(), 1);
    auto first = heldJob(worker);
    auto second = heldJob(worker);
    EXPECT_EQ(first->jobId(), 1u);
    EXPECT_EQ(second->jobId(), 2u);
    // A job built by hand, not through makeJob, carries no id that enqueue accepts, so the call
    // dies on its jobId check. The statement runs in a child process, which leaves this worker
    // intact.
    EXPECT_DEATH(worker.enqueue(std::make_shared<ProbeJob>(client.get(), qzsync::RequestContext {},
                                                           QByteArray("h"))),
                 "job->jobId\\(\\)");
}

TEST_F(NetworkWorkerTest, atMostTheMaximumRunAndTheNextStartsWhenOneEnds)
{
    qzsync::NetworkWorker worker(client.get(), 2);
    QSignalSpy scheduled(&worker, &qzsync::NetworkWorker::jobScheduled);
    QSignalSpy ended(&worker, &qzsync::NetworkWorker::transferEnded);
    std::vector<std::shared_ptr<ProbeJob>> jobs;
    for (int i = 0; i < 5; ++i) {
        jobs.push_back(heldJob(worker));
        worker.enqueue(jobs.back());
    }
    EXPECT_EQ(scheduled.count(), 5);
    EXPECT_EQ(scheduled.at(0).at(2).toLongLong(), 42);
    const auto started = [&jobs] {
        return std::count_if(jobs.begin(), jobs.end(),
                             [](const auto &job) { return job->runs > 0; });
    };
    // Two slots, five jobs: two start at once, and each ending, by finish or by fail, lets one
    // more in, from 2 to 3 to 4. The fifth is never reached.
    EXPECT_EQ(started(), 2);
    jobs[0]->finish();
    EXPECT_EQ(started(), 3);
    jobs[1]->fail(qzsync::NetworkJob::ErrorCode::DownloadError, 0, QString());
    EXPECT_EQ(started(), 4);
    EXPECT_EQ(jobs[4]->runs, 0);
    // Done or failed, each one's progress is over.
    ASSERT_EQ(ended.count(), 2);
    EXPECT_EQ(ended.at(1).at(0).value<entry::file::Path>(), jobs[1]->path());
    EXPECT_EQ(ended.at(1).at(1).toByteArray(), jobs[1]->hash());
}

TEST_F(NetworkWorkerTest, abortedJobsAreNotActiveAndTheWorkerAbortsAllWhenItGoes)
{
    auto worker = std::make_unique<qzsync::NetworkWorker>(client.get(), 2);
    auto a = heldJob(*worker);
    auto b = heldJob(*worker);
    auto pending = heldJob(*worker);
    worker->enqueue(a);
    worker->enqueue(b);
    worker->enqueue(pending);
    EXPECT_TRUE(worker->hasActiveJobs());
    a->abort();
    EXPECT_TRUE(worker->hasActiveJobs());
    b->abort();
    // The third job is enqueued and not aborted, yet the answer is false: a job still waiting for
    // a slot doesn't count as active.
    EXPECT_FALSE(worker->hasActiveJobs());
    worker.reset();
    EXPECT_TRUE(pending->isAborted());
}

TEST_F(NetworkWorkerTest, progressRateLimitsAndHostDelaysAreRelayed)
{
    qzsync::NetworkWorker worker(client.get(), 1);
    QSignalSpy limited(&worker, &qzsync::NetworkWorker::rateLimited);
    QSignalSpy progress(&worker, &qzsync::NetworkWorker::pathProgress);
    // A time ahead of now is relayed as limited, and a default time_point, the clock's epoch, as
    // no longer limited.
    Q_EMIT client->hostDelayChanged("host",
                                    std::chrono::steady_clock::now() + std::chrono::seconds(5));
    Q_EMIT client->hostDelayChanged("host", std::chrono::steady_clock::time_point());
    ASSERT_EQ(limited.count(), 2);
    EXPECT_TRUE(limited.at(0).at(0).toBool());
    EXPECT_FALSE(limited.at(1).at(0).toBool());

    auto job = heldJob(worker);
    worker.enqueue(job);
    Q_EMIT job->rateLimited(true);
    Q_EMIT job->progress(job->path(), job->hash(), 1, 2, qzsync::ProgressType::Download);
    EXPECT_EQ(limited.count(), 3);
    EXPECT_EQ(progress.count(), 1);

    // enqueueJob wires only the abort.
    auto quiet = heldJob(worker);
    // Made after the first job was enqueued, so the count of 0 speaks for quiet alone.
    QSignalSpy scheduled(&worker, &qzsync::NetworkWorker::jobScheduled);
    worker.enqueueJob(quiet);
    EXPECT_EQ(scheduled.count(), 0);
    Q_EMIT quiet->rateLimited(true);
    EXPECT_EQ(limited.count(), 3);
    Q_EMIT worker.aborted();
    EXPECT_TRUE(quiet->isAborted());
}

} // namespace
