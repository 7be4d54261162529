/*
 * Tests JobQueue with a minimal job type: numbering, removal, the current job and its interrupter,
 * abort, sleeping and waking, and fences. Jobs go in through enqueue() and come out through
 * take(), which also makes the taken job the current one until finish() or the next take. Most
 * tests stay on one thread and take only while jobs are queued, or with an interrupter already
 * set, because take() on an empty queue otherwise sleeps. The sleep and fence tests use a second
 * thread and wait for its signals, not for a fixed time.
 */
#include "docworker/jobqueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

// Fence is handed to the queue's constructor as the type for the jobs it queues itself in
// waitForFence(); the other two are ordinary work.
enum class Kind { Store, Render, Fence };

// An id of 0 asks the queue to number the job. A page of -1 or an empty pageId means that the job
// does not name its page that way.
struct TestJob
{
    Kind type = Kind::Render;
    quint64 id = 0;
    int page = -1;
    QString pageId;
};

using Queue = JobQueue<TestJob>;

// The parameters are ordered by how often tests need them, while the braces below follow the order
// of the fields, so the id moves from last to second.
TestJob job(Kind type, int page = -1, QString pageId = {}, quint64 id = 0)
{
    return TestJob {type, id, page, std::move(pageId)};
}

// Empties the queue and returns the ids in the order taken. The interrupter is set beforehand:
// queued jobs are still handed out, but the empty queue then returns nothing where it would
// otherwise put the test to sleep for good.
std::vector<quint64> takeAll(Queue &queue)
{
    Interrupter stopped(QStringLiteral("stopped"));
    stopped.interrupt();
    std::vector<quint64> ids;
    while (std::optional<TestJob> taken = queue.take(stopped, {}))
        ids.push_back(taken->id);
    return ids;
}

// A bound for waits on another thread that only a hung queue reaches.
constexpr auto kHang = std::chrono::seconds(30);

TEST(JobQueue, IdsCountFromOneGivenIdsAreKeptAndEachNewLengthIsTold)
{
    std::vector<int> told;
    Queue queue(Kind::Fence, [&](int size) { told.push_back(size); });
    EXPECT_EQ(queue.enqueue(job(Kind::Render)), 1u);
    // A given id does not move the counter: the job after 77 gets 2, not 78.
    EXPECT_EQ(queue.enqueue(job(Kind::Render, -1, {}, 77)), 77u);
    EXPECT_EQ(queue.enqueue(job(Kind::Render)), 2u);
    EXPECT_EQ(queue.publishedSize(), 3);
    EXPECT_EQ(queue.size(), 3);
    // A removal that finds nothing leaves the length as told.
    queue.removePending(Kind::Store, -1, {});
    EXPECT_EQ(told, std::vector<int>({1, 2, 3}));
    EXPECT_EQ(takeAll(queue), std::vector<quint64>({1, 77, 2}));
    EXPECT_EQ(told, std::vector<int>({1, 2, 3, 2, 1, 0}));
    EXPECT_EQ(queue.publishedSize(), 0);
}

TEST(JobQueue, RemovalMatchesTheTypeAndThePageByIndexOrId)
{
    // Whatever page and pageId are given must both fit. Page 2 with "a" removes nothing: job 1 has
    // the id but not the index, job 3 the index but not the id.
    struct Case
    {
        const char *name;
        Kind type;
        int page;
        QString pageId;
        std::vector<quint64> left;
    };
    // Queued: 1 Store of "a", 2 Store of "b", 3 Store of page 2, 4 Render of "a".
    const std::vector<Case> cases = {
        {"by id", Kind::Store, -1, QStringLiteral("a"), {2, 3, 4}},
        {"by index", Kind::Store, 2, {}, {1, 2, 4}},
        {"index and an id that is not its", Kind::Store, 2, QStringLiteral("a"), {1, 2, 3, 4}},
        {"every one of the type", Kind::Store, -1, {}, {4}},
        {"another type", Kind::Fence, -1, {}, {1, 2, 3, 4}},
        {"an unknown id", Kind::Store, -1, QStringLiteral("z"), {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        // A new queue for each row, since takeAll() empties it and the expected ids count from 1.
        Queue queue(Kind::Fence, {});
        queue.enqueue(job(Kind::Store, -1, QStringLiteral("a")));
        queue.enqueue(job(Kind::Store, -1, QStringLiteral("b")));
        queue.enqueue(job(Kind::Store, 2));
        queue.enqueue(job(Kind::Render, -1, QStringLiteral("a")));
        queue.removePending(c.type, c.page, c.pageId);
        EXPECT_EQ(queue.publishedSize(), static_cast<int>(c.left.size())) << c.name;
        EXPECT_EQ(takeAll(queue), c.left) << c.name;
    }
}

TEST(JobQueue, TheTakenJobIsCurrentUntilFinishedOrTheNextTake)
{
    Queue queue(Kind::Fence, {});
    const Interrupter shutdown(QStringLiteral("test shutdown"));
    queue.enqueue(job(Kind::Store, -1, QStringLiteral("a")));
    queue.enqueue(job(Kind::Render));
    EXPECT_EQ(queue.currentId(), 0u);
    EXPECT_FALSE(queue.currentInterrupter());
    EXPECT_TRUE(queue.frontIs(Kind::Store));

    const std::optional<TestJob> first = queue.take(shutdown, {});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, 1u);
    EXPECT_EQ(queue.currentId(), 1u);
    // Holding this pointer keeps the first interrupter alive, so the second one cannot get the
    // same address and the comparison at the end stays meaningful.
    const std::shared_ptr<Interrupter> firstInterrupter = queue.currentInterrupter();
    ASSERT_TRUE(firstInterrupter);
    EXPECT_FALSE(firstInterrupter->isInterrupted());
    // The running store counts as pending; it is no longer queued.
    EXPECT_TRUE(queue.queuesOrRuns(Kind::Store));
    EXPECT_FALSE(queue.queues(Kind::Store));
    EXPECT_TRUE(queue.frontIs(Kind::Render));

    // Finishing another id leaves the current job alone.
    queue.finish(2);
    EXPECT_EQ(queue.currentId(), 1u);
    queue.finish(1);
    EXPECT_EQ(queue.currentId(), 0u);
    EXPECT_FALSE(queue.queuesOrRuns(Kind::Store));

    const std::optional<TestJob> second = queue.take(shutdown, {});
    ASSERT_TRUE(second);
    EXPECT_EQ(queue.currentId(), 2u);
    // Each job has an interrupter of its own.
    ASSERT_TRUE(queue.currentInterrupter());
    EXPECT_NE(queue.currentInterrupter(), firstInterrupter);
}

TEST(JobQueue, AbortRemovesAQueuedJobAndInterruptsOnlyTheRunningOne)
{
    Queue queue(Kind::Fence, {});
    const Interrupter shutdown(QStringLiteral("test shutdown"));
    queue.enqueue(job(Kind::Render)); // 1
    queue.enqueue(job(Kind::Render)); // 2
    queue.enqueue(job(Kind::Render)); // 3
    // Job 1 is now running and 2 and 3 are queued, which gives abort() both kinds of target.
    ASSERT_TRUE(queue.take(shutdown, {}));
    const std::shared_ptr<Interrupter> running = queue.currentInterrupter();
    ASSERT_TRUE(running);

    queue.abort(2);
    EXPECT_FALSE(running->isInterrupted());
    EXPECT_EQ(queue.size(), 1);
    queue.abort(999);
    // Zero is what currentId() gives when nothing runs; here it matches neither the running job
    // nor a queued one.
    queue.abort(0);
    EXPECT_FALSE(running->isInterrupted());
    EXPECT_EQ(queue.size(), 1);
    queue.abort(1);
    EXPECT_TRUE(running->isInterrupted());

    // Once finished, the id no longer reaches the interrupter of the job after it.
    queue.finish(1);
    // This takes job 3, as job 2 was removed by its abort.
    ASSERT_TRUE(queue.take(shutdown, {}));
    const std::shared_ptr<Interrupter> next = queue.currentInterrupter();
    queue.abort(1);
    EXPECT_FALSE(next->isInterrupted());
    EXPECT_EQ(queue.currentId(), 3u);
}

TEST(JobQueue, AnEmptyQueueWaitsUntilAJobOrAWakeUnlessShutDown)
{
    Queue queue(Kind::Fence, {});
    Interrupter shutdown(QStringLiteral("test shutdown"));

    // Asleep until a job comes.
    std::promise<void> asleep;
    // The callback runs just before the sleep and fulfils the promise, so the test queues its job
    // only when the taker has found the queue empty. A promise can be fulfilled once only; a
    // second callback within one take would throw.
    auto taken = std::async(std::launch::async,
                            [&] { return queue.take(shutdown, [&] { asleep.set_value(); }); });
    ASSERT_EQ(asleep.get_future().wait_for(kHang), std::future_status::ready);
    queue.enqueue(job(Kind::Render));
    ASSERT_EQ(taken.wait_for(kHang), std::future_status::ready);
    const std::optional<TestJob> got = taken.get();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->id, 1u);

    // Asleep until woken, then nothing.
    std::promise<void> asleepAgain;
    auto woken = std::async(std::launch::async,
                            [&] { return queue.take(shutdown, [&] { asleepAgain.set_value(); }); });
    ASSERT_EQ(asleepAgain.get_future().wait_for(kHang), std::future_status::ready);
    // The sleeper holds the mutex from beforeSleep until it waits: this wake is not lost.
    queue.wake();
    ASSERT_EQ(woken.wait_for(kHang), std::future_status::ready);
    EXPECT_FALSE(woken.get());
    // Job 1 was taken but not finished, so a take that returns nothing must have cleared the
    // current job as well.
    EXPECT_EQ(queue.currentId(), 0u);

    // Shut down: no sleep at all.
    shutdown.interrupt();
    bool slept = false;
    EXPECT_FALSE(queue.take(shutdown, [&] { slept = true; }));
    EXPECT_FALSE(slept);
}

TEST(JobQueue, AFenceReturnsOnceEveryEarlierJobIsTaken)
{
    Queue queue(Kind::Fence, {});
    Interrupter shutdown(QStringLiteral("test shutdown"));
    queue.enqueue(job(Kind::Render));
    queue.enqueue(job(Kind::Store));
    std::vector<Kind> seen;
    std::thread taker([&] {
        while (std::optional<TestJob> taken = queue.take(shutdown, {})) {
            seen.push_back(taken->type);
            // waitForFence() blocks until passFence() is called, so the taker has to answer the
            // fence. It then leaves the loop, because another take on the empty queue would sleep
            // and join() would not return.
            if (taken->type == Kind::Fence) {
                queue.passFence();
                return;
            }
        }
    });
    queue.waitForFence();
    // The thread writes to seen without a lock; reading it is only allowed after the join.
    taker.join();
    EXPECT_EQ(seen, std::vector<Kind>({Kind::Render, Kind::Store, Kind::Fence}));
    EXPECT_EQ(queue.size(), 0);
}

TEST(JobQueue, QueuedPageIdsOfATypeJoinTheGivenOnesOnce)
{
    Queue queue(Kind::Fence, {});
    queue.enqueue(job(Kind::Store, -1, QStringLiteral("b")));
    queue.enqueue(job(Kind::Store, 3)); // by index only: no id to give
    queue.enqueue(job(Kind::Render, -1, QStringLiteral("c")));
    queue.enqueue(job(Kind::Store, -1, QStringLiteral("a")));
    queue.enqueue(job(Kind::Store, -1, QStringLiteral("d")));
    // The given "a" comes first and the queued "a" is not added again, then "b" and "d" follow in
    // queue order. The Render of "c" is of another type.
    EXPECT_EQ(queue.withQueuedPageIds(Kind::Store, {QStringLiteral("a")}),
              QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")}));
    EXPECT_EQ(queue.withQueuedPageIds(Kind::Fence, {}), QStringList());
}

} // namespace
