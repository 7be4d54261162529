/*
 * Checks that TaskSequence runs its subtasks one after another, reports a single end of its own
 * and lets go of the subtasks at the right moment. The finish of one subtask starts the next and
 * that of the last finishes the sequence; a failure ends it early, with the subtask's message
 * behind a fixed prefix. Ended subtasks are released by a deferred deletion, which the tests have
 * to deliver themselves because no event loop runs.
 */
#include "task-probe.h"

#include "shared/tasksequence.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace {

using tasktest::ProbeEnd;
using tasktest::ProbeTask;
using tasktest::TaskEnds;

// Stands in for the return to the event loop. The null receiver means all objects of this thread,
// and naming the event type limits the delivery to deferred deletions.
void releaseDeferredSubtasks()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct SequenceOutcomeRow
{
    const char *name;
    std::vector<std::pair<ProbeEnd, QString>> subtasks;
    // How often each subtask ran, in the order they were added; 0 marks one that was never
    // reached.
    std::vector<int> executed;
    int finished;
    std::vector<QString> failures;
};

TEST(TaskSequence, EndsByTheOutcomeOfItsSubtasks)
{
    // A sequence without subtasks finishes at once. In the last row the subtask emits failed() and
    // then finished(): the second signal must neither start the next subtask nor finish the
    // sequence, so the counts stay 1 and 0 with one failure.
    const std::vector<SequenceOutcomeRow> rows = {
        {"no subtasks", {}, {}, 1, {}},
        {"all finish",
         {{ProbeEnd::Finish, {}}, {ProbeEnd::Finish, {}}, {ProbeEnd::Finish, {}}},
         {1, 1, 1},
         1,
         {}},
        {"second fails",
         {{ProbeEnd::Finish, {}}, {ProbeEnd::Fail, "disk full"}, {ProbeEnd::Finish, {}}},
         {1, 1, 0},
         0,
         {"subtask failed: disk full"}},
        {"first fails",
         {{ProbeEnd::Fail, ""}, {ProbeEnd::Finish, {}}},
         {1, 0},
         0,
         {"subtask failed: "}},
        {"failed subtask also finishes",
         {{ProbeEnd::FailThenFinish, "x"}, {ProbeEnd::Finish, {}}},
         {1, 0},
         0,
         {"subtask failed: x"}},
    };
    for (const SequenceOutcomeRow &row : rows) {
        SCOPED_TRACE(row.name);
        auto sequence = std::make_shared<TaskSequence>();
        std::vector<std::shared_ptr<ProbeTask>> subtasks;
        for (const auto &[end, message] : row.subtasks) {
            subtasks.push_back(ProbeTask::make(end, message));
            sequence->addSubtask(subtasks.back());
        }
        // Has to listen before execute(), since each of these sequences ends inside that call.
        TaskEnds ends(*sequence);
        sequence->execute();
        releaseDeferredSubtasks();

        std::vector<int> executed;
        for (const auto &subtask : subtasks)
            executed.push_back(subtask->executed);
        EXPECT_EQ(executed, row.executed);
        EXPECT_EQ(ends.finished, row.finished);
        EXPECT_EQ(ends.failures, row.failures);
    }
}

TEST(TaskSequence, StartsEachSubtaskOnlyAfterThePreviousFinished)
{
    auto sequence = std::make_shared<TaskSequence>();
    std::vector<const ProbeTask *> order;
    const auto a = ProbeTask::make(ProbeEnd::Later, {}, &order);
    const auto b = ProbeTask::make(ProbeEnd::Later, {}, &order);
    sequence->addSubtask(a);
    sequence->addSubtask(b);
    TaskEnds ends(*sequence);

    sequence->execute();
    EXPECT_EQ(order, (std::vector<const ProbeTask *> {a.get()}));
    a->finish();
    EXPECT_EQ(order, (std::vector<const ProbeTask *> {a.get(), b.get()}));
    EXPECT_EQ(ends.finished, 0);
    // An ended subtask no longer reaches the sequence, so it cannot end its successor.
    a->finish();
    EXPECT_EQ(ends.finished, 0);
    b->finish();
    EXPECT_EQ(ends.finished, 1);
    EXPECT_TRUE(ends.failures.empty());

    // The sequence has already finished, so a late failure of its last subtask must not add a
    // second end.
    b->fail("late");
    EXPECT_EQ(ends.finished, 1);
    EXPECT_TRUE(ends.failures.empty());
    releaseDeferredSubtasks();
}

TEST(TaskSequence, KeepsEndedSubtasksAliveUntilBackInTheEventLoop)
{
    // The first subtask ends inside its execute(), that is inside the sequence's; a
    // release at that point would destroy it in the middle of its own emission.
    for (const ProbeEnd end : {ProbeEnd::Finish, ProbeEnd::Fail}) {
        const bool fails = end == ProbeEnd::Fail;
        SCOPED_TRACE(tasktest::endName(end));
        auto sequence = std::make_shared<TaskSequence>();
        auto first = ProbeTask::make(end, "e");
        auto second = ProbeTask::make();
        const std::weak_ptr<ProbeTask> firstWatch = first;
        const std::weak_ptr<ProbeTask> secondWatch = second;
        // Moved in, so the sequence has the only strong references and the weak pointers show
        // exactly when it lets go.
        sequence->addSubtask(std::move(first));
        sequence->addSubtask(std::move(second));

        sequence->execute();
        // The first subtask has already ended here, yet it must exist until the deferred deletion
        // is delivered.
        EXPECT_FALSE(firstWatch.expired());
        EXPECT_FALSE(secondWatch.expired());
        releaseDeferredSubtasks();
        EXPECT_TRUE(firstWatch.expired());
        // A failed sequence lets go of the subtasks it will never run; a running one keeps
        // its current subtask.
        EXPECT_EQ(secondWatch.expired(), fails);
    }
}

TEST(TaskSequenceDeathTest, RefusesANullSubtask)
{
    TaskSequence sequence;
    // The death check runs the statement in a child process and looks for the text in its error
    // output.
    EXPECT_DEATH(sequence.addSubtask(nullptr), "null subtask");
}

} // namespace
