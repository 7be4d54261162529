#include "shared/tasksequence.h"

#include <pestd/assert.h>

#include <utility>

namespace {

// Holds the last reference of the sequence to a subtask until control is back in the event
// loop: the subtask may still be inside the emission of the signal that ended it.
class DeferredSubtaskRelease : public QObject
{
public:
    explicit DeferredSubtaskRelease(std::vector<std::shared_ptr<Task>> tasks)
        : m_tasks(std::move(tasks))
    { }

private:
    std::vector<std::shared_ptr<Task>> m_tasks;
};

void releaseSubtasksLater(std::vector<std::shared_ptr<Task>> tasks)
{
    if (tasks.empty())
        return;
    // deleteLater rather than a queued call: a nested event loop started by a receiver of
    // the ending signal does not run it, so the release waits for the outer loop.
    (new DeferredSubtaskRelease(std::move(tasks)))->deleteLater();
}

} // namespace

TaskSequence::TaskSequence() = default;

TaskSequence::~TaskSequence() = default;

void TaskSequence::addSubtask(std::shared_ptr<Task> task)
{
    PESTD_ASSERT(task != nullptr, "null subtask");
    m_subtasks.push_back(std::move(task));
}

void TaskSequence::execute()
{
    if (m_subtasks.empty()) {
        finish();
        return;
    }
    const std::shared_ptr<Task> first = m_subtasks.front();
    connect(first.get(), &Task::finished, this, &TaskSequence::subtaskFinished);
    connect(first.get(), &Task::failed, this, &TaskSequence::subtaskFailed);
    // The subtask may end inside its execute(), and this sequence with it: nothing of the
    // sequence is touched after this call.
    first->execute();
}

void TaskSequence::subtaskFinished()
{
    if (m_subtasks.empty())
        return;
    std::shared_ptr<Task> done = std::move(m_subtasks.front());
    m_subtasks.erase(m_subtasks.begin());
    // A subtask that ends twice must not end the next one too.
    disconnect(done.get(), nullptr, this, nullptr);
    std::vector<std::shared_ptr<Task>> released;
    released.push_back(std::move(done));
    releaseSubtasksLater(std::move(released));
    execute();
}

void TaskSequence::subtaskFailed(QString msg)
{
    if (m_subtasks.empty())
        return;
    disconnect(m_subtasks.front().get(), nullptr, this, nullptr);
    releaseSubtasksLater(std::exchange(m_subtasks, {}));
    Q_EMIT failed(QStringLiteral("subtask failed: ") + msg);
}
