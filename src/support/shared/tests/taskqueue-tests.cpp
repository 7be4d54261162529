/*
 * Checks when and in which order TaskQueue starts its tasks, with probes that count or record each
 * execute(). A probe that ends later holds its slot until the test ends it, which lets the test
 * look at the queue in between; one that ends inside execute() makes the queue move on at once.
 * The signals arrive as direct calls, so the effect of an end can be checked on the next line
 * without an event loop. Where a test sets no limit, one task runs at a time.
 */
#include "task-probe.h"

#include "shared/taskqueue.h"

#include <gtest/gtest.h>

namespace {

using tasktest::ProbeEnd;
using tasktest::ProbeTask;
using tasktest::TaskLogCapture;

using ProbeOrder = std::vector<const ProbeTask *>;

TEST(TaskQueue, StartsTheNextTaskOnlyAfterTheRunningOneEnded)
{
    // A failure must free the slot just as a finish does, so the same steps run for both.
    for (const ProbeEnd end : {ProbeEnd::Finish, ProbeEnd::Fail}) {
        SCOPED_TRACE(tasktest::endName(end));
        TaskQueue queue;
        const auto a = ProbeTask::make();
        const auto b = ProbeTask::make();
        queue.enqueue(a);
        queue.enqueue(b);
        EXPECT_EQ(a->executed, 1);
        EXPECT_EQ(b->executed, 0);

        tasktest::endLater(*a, end);
        EXPECT_EQ(b->executed, 1);
        EXPECT_TRUE(queue.isRunningTasks());
        tasktest::endLater(*b, end);
        EXPECT_FALSE(queue.isRunningTasks());
    }
}

TEST(TaskQueue, TasksEndingAtOnceStillRunInArrivalOrder)
{
    TaskQueue queue;
    ProbeOrder order;
    // Holds the only slot, so that the other three are all waiting when it ends.
    const auto first = ProbeTask::make(ProbeEnd::Later, {}, &order);
    const auto second = ProbeTask::make(ProbeEnd::Finish, {}, &order);
    const auto third = ProbeTask::make(ProbeEnd::Fail, "x", &order);
    const auto fourth = ProbeTask::make(ProbeEnd::Finish, {}, &order);
    for (const auto &task : {first, second, third, fourth})
        queue.enqueue(task);
    EXPECT_EQ(order, ProbeOrder {first.get()});

    first->finish();
    // A single finish() has run all the rest: each of the three ended inside its own execute() and
    // so made room for the next, the failing one included.
    EXPECT_EQ(order, (ProbeOrder {first.get(), second.get(), third.get(), fourth.get()}));
    EXPECT_FALSE(queue.isRunningTasks());
}

TEST(TaskQueue, TasksQueuedAheadRunBeforeTheWaitingOnesInTheirOwnOrder)
{
    TaskQueue queue;
    ProbeOrder order;
    const auto running = ProbeTask::make(ProbeEnd::Later, {}, &order);
    const auto waiting = ProbeTask::make(ProbeEnd::Finish, {}, &order);
    const auto firstAhead = ProbeTask::make(ProbeEnd::Finish, {}, &order);
    const auto secondAhead = ProbeTask::make(ProbeEnd::Finish, {}, &order);
    queue.enqueue(running);
    queue.enqueue(waiting);
    // The group passes the waiting task but keeps its own order. Putting its members to the front
    // one by one would run secondAhead before firstAhead.
    queue.enqueueAhead({firstAhead, secondAhead});
    EXPECT_EQ(order, ProbeOrder {running.get()});

    running->finish();
    EXPECT_EQ(order,
              (ProbeOrder {running.get(), firstAhead.get(), secondAhead.get(), waiting.get()}));
}

TEST(TaskQueue, TaskEndingBeforeItStartedLeavesTheQueueUnrun)
{
    for (const ProbeEnd end : {ProbeEnd::Finish, ProbeEnd::Fail}) {
        SCOPED_TRACE(tasktest::endName(end));
        TaskLogCapture log;
        TaskQueue queue;
        const auto running = ProbeTask::make();
        auto queued = ProbeTask::make();
        const std::weak_ptr<ProbeTask> queuedWatch = queued;
        queue.enqueue(running);
        queue.enqueue(queued);
        const QString address = TaskLogCapture::address(queued.get());

        // This probe ends while it is still waiting. The "cleaning" line shows that the queue took
        // notice at once, not only when the task's turn came.
        tasktest::endLater(*queued, end);
        EXPECT_EQ(log.messages().back(), "cleaning tasktest::ProbeTask(" + address + ")");
        running->finish();
        // The end of the running task would have started this one, had it still been in the queue.
        EXPECT_EQ(queued->executed, 0);
        EXPECT_FALSE(queue.isRunningTasks());
        // Drops the test's own reference; if the weak pointer did not expire now, the queue would
        // still be holding the task.
        queued.reset();
        EXPECT_TRUE(queuedWatch.expired());
    }
}

TEST(TaskQueue, NewLimitAppliesFromTheNextEnqueueOrCleanup)
{
    TaskQueue queue;
    queue.setMaxConcurrent(2);
    std::vector<std::shared_ptr<ProbeTask>> t;
    for (int i = 0; i < 5; ++i)
        t.push_back(ProbeTask::make());
    const auto executed = [&t] {
        std::vector<int> counts;
        for (const auto &task : t)
            counts.push_back(task->executed);
        return counts;
    };

    queue.enqueue(t[0]);
    queue.enqueue(t[1]);
    queue.enqueue(t[2]);
    EXPECT_EQ(executed(), (std::vector<int> {1, 1, 0, 0, 0}));
    // A higher limit starts nothing by itself: t[2] goes on waiting although two slots are free.
    // The next enqueue() fills both, with t[2] and then t[3].
    queue.setMaxConcurrent(4);
    EXPECT_EQ(executed(), (std::vector<int> {1, 1, 0, 0, 0}));
    queue.enqueue(t[3]);
    EXPECT_EQ(executed(), (std::vector<int> {1, 1, 1, 1, 0}));

    // A lower limit stops nothing that runs. Four tasks run under a limit of 1 here, so t[4] has
    // to wait for all of them: after three ends one task is left, which still fills the limit.
    queue.setMaxConcurrent(1);
    queue.enqueue(t[4]);
    t[0]->finish();
    t[1]->finish();
    t[2]->finish();
    EXPECT_EQ(t[4]->executed, 0);
    t[3]->finish();
    EXPECT_EQ(t[4]->executed, 1);
    EXPECT_EQ(queue.maxConcurrent(), 1);
}

TEST(TaskQueue, CleanupAllEmptiesTheQueueAndStartsNothing)
{
    TaskQueue queue;
    const auto running = ProbeTask::make();
    const auto pendingA = ProbeTask::make();
    const auto pendingB = ProbeTask::make();
    queue.enqueue(running);
    queue.enqueue(pendingA);
    queue.enqueue(pendingB);

    queue.cleanupAll();
    EXPECT_FALSE(queue.isRunningTasks());
    EXPECT_EQ(pendingA->executed, 0);
    EXPECT_EQ(pendingB->executed, 0);

    // None of them reaches the queue any more.
    running->finish();
    pendingA->fail("x");
    EXPECT_EQ(pendingB->executed, 0);
    EXPECT_FALSE(queue.isRunningTasks());
    // An enqueue also starts tasks that were waiting before it, as t[2] in the test above, so this
    // would bring pendingB to life if the queue still knew it.
    queue.enqueue(ProbeTask::make(ProbeEnd::Finish));
    EXPECT_EQ(pendingB->executed, 0);
}

TEST(TaskQueue, ClearPendingDropsOnlyTheQueuedTasks)
{
    TaskQueue queue;
    const auto running = ProbeTask::make();
    const auto pending = ProbeTask::make();
    queue.enqueue(running);
    queue.enqueue(pending);
    int pendingSignals = 0;
    // A connection made by the test, not by the queue, to show that dropping a pending task cuts
    // the connections of other receivers as well.
    QObject::connect(pending.get(), &Task::finished, [&pendingSignals] { ++pendingSignals; });

    queue.clearPending();
    EXPECT_TRUE(queue.pendingTasks().empty());
    EXPECT_TRUE(queue.isRunningTasks());
    // Its subscriptions went with it, and the end of the running task starts nothing.
    pending->finish();
    EXPECT_EQ(pendingSignals, 0);
    running->finish();
    EXPECT_EQ(pending->executed, 0);
    EXPECT_FALSE(queue.isRunningTasks());
}

} // namespace
