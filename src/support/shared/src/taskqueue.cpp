/*
 * Holds tasks in m_pending until fewer than m_maxConcurrent places are occupied, then passes them,
 * front first, to execute(). While a task waits, two connections watch it, so one that ends
 * without having been started leaves the queue through cleanupTask(). Those connections hold
 * references to the task, so each way out of the queue cuts them.
 */
#include "shared/taskqueue.h"

#include "task-log.h"

#include "shared/log.h"

#include <pestd/assert.h>

#include <algorithm>

TaskQueue::TaskQueue(QObject *parent) : TaskTracker(parent) { }

TaskQueue::~TaskQueue() = default;

void TaskQueue::cleanupAll()
{
    // The queue is emptied first, so that a startPending() reached while the running tasks are
    // cleaned up finds nothing to start.
    for (const Pending &pending : std::exchange(m_pending, {})) {
        disconnect(pending.onFailed);
        disconnect(pending.onFinished);
    }
    TaskTracker::cleanupAll();
}

void TaskQueue::cleanupTask(std::shared_ptr<Task> task)
{
    const auto found
        = std::find_if(m_pending.begin(), m_pending.end(),
                       [&task](const Pending &pending) { return pending.task == task; });
    if (found != m_pending.end()) {
        LOG_DEBUG(lcTaskTracker, "cleaning {}({})", task->name(), fmt::ptr(task.get()));
        // Cuts the connections of all receivers, not just this queue's.
        task->disconnect();
        m_pending.erase(found);
    }
    TaskTracker::cleanupTask(task);
    startPending();
}

void TaskQueue::clearPending()
{
    while (!m_pending.empty()) {
        Pending first = std::move(m_pending.front());
        m_pending.pop_front();
        LOG_DEBUG(lcTaskTracker, "cleaning {}({})", first.task->name(), fmt::ptr(first.task.get()));
        first.task->disconnect();
        disconnect(first.onFailed);
        disconnect(first.onFinished);
    }
}

// Gives up a waiting task unstarted, with other receivers still connected; null when it is not
// waiting, even if it is running.
std::shared_ptr<Task> TaskQueue::takePending(const Task &task)
{
    const auto found
        = std::find_if(m_pending.begin(), m_pending.end(),
                       [&task](const Pending &pending) { return pending.task.get() == &task; });
    if (found == m_pending.end())
        return nullptr;
    Pending taken = std::move(*found);
    m_pending.erase(found);
    disconnect(taken.onFailed);
    disconnect(taken.onFinished);
    return std::move(taken.task);
}

TaskQueue::Pending TaskQueue::makePending(std::shared_ptr<Task> task)
{
    PESTD_ASSERT(task != nullptr, "null task");
    Pending pending {task, {}, {}};
    pending.onFailed
        = connect(task.get(), &Task::failed, this, [this, task] { cleanupTask(task); });
    pending.onFinished
        = connect(task.get(), &Task::finished, this, [this, task] { cleanupTask(task); });
    return pending;
}

void TaskQueue::enqueue(std::shared_ptr<Task> task)
{
    m_pending.push_back(makePending(std::move(task)));
    startPending();
}

void TaskQueue::enqueueAhead(const std::vector<std::shared_ptr<Task>> &tasks)
{
    // Pushed in reverse to keep the given order: A and B put ahead of C are entered as B, then A,
    // and start as A, B, C.
    for (auto task = tasks.rbegin(); task != tasks.rend(); ++task)
        m_pending.push_front(makePending(*task));
    startPending();
}

void TaskQueue::startPending()
{
    // execute() may end the task at once and re-enter here through the clean-up; the loop
    // re-reads both conditions after every start.
    while (!m_pending.empty() && occupiedPlaces() < m_maxConcurrent) {
        Pending next = std::move(m_pending.front());
        m_pending.pop_front();
        // The waiting connections go before the start; left in place, they would run the clean-up
        // a second time when the task ends.
        disconnect(next.onFailed);
        disconnect(next.onFinished);
        execute(std::move(next.task));
    }
}
