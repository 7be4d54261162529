/*
 * Checks how TaskTracker holds a task from execute() until its end, and when it announces a change
 * of its running state. Either end of a task, finished() or failed(), leads to a cleanup that cuts
 * the task's connections and drops the tracker's reference. Weak pointers make that release
 * visible, RunningChanges collects the announcements and TaskLogCapture the log lines. TaskQueue
 * and TaskSequence appear too, the one used as a tracker, the other as a task.
 */
#include "task-probe.h"

#include "shared/taskqueue.h"
#include "shared/tasksequence.h"
#include "shared/tasktracker.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <functional>

namespace {

using tasktest::ProbeEnd;
using tasktest::ProbeTask;
using tasktest::TaskEnds;
using tasktest::TaskLogCapture;

// Counts isRunningTasksChanged() and remembers what the property read at each emission.
struct RunningChanges
{
    // The lambda keeps the address of this object, and the connection lasts as long as the
    // tracker. The object therefore must not be copied or moved to be used elsewhere, and the
    // tracker must not emit once it is gone.
    explicit RunningChanges(TaskTracker &tracker)
    {
        QObject::connect(&tracker, &TaskTracker::isRunningTasksChanged,
                         [this, &tracker] { seen.push_back(tracker.isRunningTasks()); });
    }
    std::vector<bool> seen;
};

TEST(TaskTracker, KeepsATaskAliveUntilItEnds)
{
    for (const ProbeEnd end : {ProbeEnd::Finish, ProbeEnd::Fail}) {
        SCOPED_TRACE(tasktest::endName(end));
        TaskTracker tracker;
        RunningChanges changes(tracker);
        auto task = ProbeTask::make();
        ProbeTask *raw = task.get();
        const std::weak_ptr<ProbeTask> watch = task;

        // Hands over the only strong reference, so from here on the tracker alone keeps the probe
        // alive.
        tracker.execute(std::move(task));
        EXPECT_EQ(raw->executed, 1);
        EXPECT_TRUE(tracker.isRunningTasks());
        EXPECT_EQ(changes.seen, std::vector<bool> {true});
        EXPECT_FALSE(watch.expired());

        // The probe is destroyed by the time this returns, so raw must not be used after it.
        tasktest::endLater(*raw, end);
        EXPECT_TRUE(watch.expired());
        EXPECT_FALSE(tracker.isRunningTasks());
        EXPECT_EQ(changes.seen, (std::vector<bool> {true, false}));
    }
}

TEST(TaskTracker, TaskEndingInsideExecuteIsAnnouncedOnceByItsCleanup)
{
    for (const ProbeEnd end : {ProbeEnd::Finish, ProbeEnd::Fail}) {
        SCOPED_TRACE(tasktest::endName(end));
        TaskTracker tracker;
        RunningChanges changes(tracker);
        auto task = ProbeTask::make(end, "at once");
        const std::weak_ptr<ProbeTask> watch = task;
        TaskEnds ends(*task);

        tracker.execute(std::move(task));
        EXPECT_TRUE(watch.expired());
        EXPECT_FALSE(tracker.isRunningTasks());
        // The task is gone again before a start could be announced, so there is no "true", only
        // the "false" that its cleanup emits.
        EXPECT_EQ(changes.seen, std::vector<bool> {false});
        // Exactly one end must arrive, of either kind: 1 + 0 for the finish, 0 + 1 for the
        // failure.
        EXPECT_EQ(ends.finished + static_cast<int>(ends.failures.size()), 1);
    }
}

TEST(TaskTracker, AnnouncesOnlyWhenTheFirstStartsAndTheLastEnds)
{
    TaskTracker tracker;
    RunningChanges changes(tracker);
    const auto a = ProbeTask::make();
    const auto b = ProbeTask::make();
    tracker.execute(a);
    tracker.execute(b);
    a->finish();
    // The start of b and the end of a are silent, because another task was running each time.
    EXPECT_EQ(changes.seen, std::vector<bool> {true});
    b->fail("x");
    EXPECT_EQ(changes.seen, (std::vector<bool> {true, false}));
}

TEST(TaskTracker, DetachesEveryReceiverOfAnEndedTask)
{
    TaskTracker tracker;
    RunningChanges changes(tracker);
    const auto task = ProbeTask::make();
    // The creator learns the reason by listening before it hands the task over.
    TaskEnds creator(*task);
    tracker.execute(task);

    task->fail("no space");
    EXPECT_EQ(creator.failures, std::vector<QString> {"no space"});

    // The test's own reference keeps the probe alive, so it can still emit. Nobody hears it: the
    // cleanup also cut the connections that the creator had made.
    task->finish();
    task->fail("again");
    EXPECT_EQ(creator.finished, 0);
    EXPECT_EQ(creator.failures.size(), 1u);
    EXPECT_EQ(changes.seen, (std::vector<bool> {true, false}));
}

TEST(TaskTracker, CleanupForgetsRunningTasksWithoutTellingThem)
{
    TaskTracker tracker;
    std::vector<std::shared_ptr<ProbeTask>> tasks
        = {ProbeTask::make(), ProbeTask::make(), ProbeTask::make()};
    for (const auto &task : tasks)
        tracker.execute(task);
    // Connected after the starts, so it sees only what the cleanups below cause.
    RunningChanges changes(tracker);

    // The tracker never held this task, so cleaning it up must change and announce nothing.
    tracker.cleanupTask(ProbeTask::make());
    EXPECT_TRUE(changes.seen.empty());

    // Connected while the task is running, to show below that cleanupAll() cuts this outside
    // receiver off as well.
    TaskEnds watched(*tasks.front());
    tracker.cleanupAll();
    EXPECT_FALSE(tracker.isRunningTasks());
    EXPECT_EQ(changes.seen, std::vector<bool> {false});
    for (const auto &task : tasks)
        EXPECT_EQ(task->finishCalls, 0);

    // A forgotten task that ends later reaches neither the tracker nor anyone else.
    tasks.front()->finish();
    EXPECT_EQ(watched.finished, 0);
    EXPECT_EQ(changes.seen.size(), 1u);
}

TEST(TaskTracker, LogsEachStartAndCleanup)
{
    TaskLogCapture log;
    TaskTracker tracker;
    const auto task = ProbeTask::make();
    const QString address = TaskLogCapture::address(task.get());
    tracker.execute(task);
    task->finish();
    // Compares the whole list, so a start and an end must log these two lines, in this order, and
    // nothing else.
    EXPECT_EQ(log.messages(),
              (std::vector<QString> {"executing tasktest::ProbeTask(" + address + ")",
                                     "cleaning tasktest::ProbeTask(" + address + ")"}));
    for (const auto &record : log.records())
        EXPECT_EQ(record.type, QtDebugMsg);
}

TEST(TaskTracker, DestructionLogsRunningTasksAndLetsGoOfThemUntold)
{
    struct Row
    {
        const char *name;
        std::function<std::unique_ptr<TaskTracker>(const std::vector<std::shared_ptr<ProbeTask>> &)>
            start;
        // The number covers running tasks only. Both rows hand over two tasks, but the queue runs
        // one at a time, so its message says 1.
        QString expected;
    };
    const std::vector<Row> rows = {
        {"tracker",
         [](const auto &tasks) {
             auto tracker = std::make_unique<TaskTracker>();
             for (const auto &task : tasks)
                 tracker->execute(task);
             return tracker;
         },
         "Still running 2 tasks"},
        {"queue with one running and one queued",
         [](const auto &tasks) {
             auto queue = std::make_unique<TaskQueue>();
             for (const auto &task : tasks)
                 queue->enqueue(task);
             // Returned as the base type, so the reset() below destroys a queue through a
             // TaskTracker pointer.
             return std::unique_ptr<TaskTracker>(std::move(queue));
         },
         "Still running 1 tasks"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::shared_ptr<ProbeTask>> tasks = {ProbeTask::make(), ProbeTask::make()};
        auto tracker = row.start(tasks);
        std::vector<int> executed;
        // Held by pointer because the connected lambdas keep the address of their TaskEnds, which
        // would change if a growing vector moved its elements.
        std::vector<std::unique_ptr<TaskEnds>> ends;
        for (const auto &task : tasks) {
            executed.push_back(task->executed);
            ends.push_back(std::make_unique<TaskEnds>(*task));
        }

        {
            // Starts only now, so the lines about starting the tasks are not in it. The single
            // record expected below also means that destruction logs no "cleaning" line for a
            // task.
            TaskLogCapture log;
            tracker.reset();
            ASSERT_EQ(log.records().size(), 1u);
            EXPECT_EQ(log.records().front().message, row.expected);
            // For the queue as well, the message has to come from the destructor of the base
            // class.
            EXPECT_EQ(log.records().front().function, QStringLiteral("~TaskTracker"));
        }
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            // For the queue's waiting task this count is 0 and must stay so: making room by
            // destruction must not start it.
            EXPECT_EQ(tasks[i]->executed, executed[i]);
            EXPECT_EQ(tasks[i]->finishCalls, 0);
            EXPECT_EQ(ends[i]->finished, 0);
            EXPECT_TRUE(ends[i]->failures.empty());
        }

        // Nothing of the tracker is left holding a task.
        const std::vector<std::weak_ptr<ProbeTask>> watches(tasks.begin(), tasks.end());
        // The test's vector has the last strong references once the tracker is gone; after
        // clearing it, a weak pointer that did not expire would mean that something else still
        // holds the task.
        ends.clear();
        tasks.clear();
        for (const auto &watch : watches)
            EXPECT_TRUE(watch.expired());
    }
}

TEST(TaskTracker, ExecuteIsInvokableByName)
{
    TaskTracker tracker;
    const auto task = ProbeTask::make();
    // The call finds the method by name at run time, so execute() has to be known to the
    // meta-object system. The argument is given as std::shared_ptr<Task>, the declared type, not
    // as a pointer to ProbeTask. Tracker and caller share a thread, so the call is direct and the
    // task has run when it returns.
    EXPECT_TRUE(QMetaObject::invokeMethod(&tracker, "execute", Q_ARG(std::shared_ptr<Task>, task)));
    EXPECT_EQ(task->executed, 1);
    EXPECT_TRUE(tracker.isRunningTasks());
}

TEST(TaskTracker, MayReleaseASequenceWhileItsLastSubtaskIsEnding)
{
    TaskTracker tracker;
    auto sequence = std::make_shared<TaskSequence>();
    const std::weak_ptr<TaskSequence> sequenceWatch = sequence;
    auto subtask = ProbeTask::make();
    ProbeTask *raw = subtask.get();
    const std::weak_ptr<ProbeTask> subtaskWatch = subtask;
    sequence->addSubtask(std::move(subtask));
    // Each link now has one owner: the tracker holds the sequence and the sequence holds the
    // subtask. Ending the subtask thus finishes the sequence and makes the tracker drop it, all
    // within one call of finish().
    tracker.execute(std::move(sequence));

    // The tracker drops the sequence while the subtask's finished() is still being emitted.
    raw->finish();
    EXPECT_TRUE(sequenceWatch.expired());
    EXPECT_FALSE(tracker.isRunningTasks());
    // Delivers the release that the sequence may have deferred; after that nothing may hold the
    // subtask.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(subtaskWatch.expired());
}

TEST(TaskTrackerDeathTest, RefusesANullTask)
{
    TaskTracker tracker;
    EXPECT_DEATH(tracker.execute(nullptr), "null task");
    // The queue has its own way in, enqueue(), which must refuse null with the same message.
    TaskQueue queue;
    EXPECT_DEATH(queue.enqueue(nullptr), "null task");
}

} // namespace
