#include "shared/tasktracker.h"

#include "task-log.h"

#include "shared/log.h"

#include <pestd/assert.h>

Q_LOGGING_CATEGORY(lcTaskTracker, "qz.shared.tasktracker", QtInfoMsg)

TaskTracker::TaskTracker(QObject *parent) : QObject(parent) { }

TaskTracker::~TaskTracker()
{
    if (!m_running.empty())
        LOG_DEBUG(lcTaskTracker, "Still running {} tasks", m_running.size());
    // The receivers attached to the tasks for this tracker, each holding a reference, go
    // when the QObject base disconnects them.
}

void TaskTracker::cleanupAll()
{
    while (!m_running.empty()) {
        // A copy: the set's own element is erased during the clean-up.
        const std::shared_ptr<Task> task = *m_running.begin();
        cleanupTask(task);
    }
}

void TaskTracker::cleanupTask(std::shared_ptr<Task> task)
{
    const bool wasRunning = isRunningTasks();
    const auto found = m_running.find(task);
    if (found != m_running.end()) {
        LOG_DEBUG(lcTaskTracker, "cleaning {}({})", task->name(), fmt::ptr(task.get()));
        task->disconnect();
        m_running.erase(found);
    }
    if (isRunningTasks() != wasRunning)
        Q_EMIT isRunningTasksChanged();
}

void TaskTracker::handOver(const std::shared_ptr<Task> &task)
{
    const auto found = m_running.find(task);
    if (found == m_running.end())
        return;
    LOG_DEBUG(lcTaskTracker, "handing {}({}) over", task->name(), fmt::ptr(task.get()));
    QObject::disconnect(task.get(), nullptr, this, nullptr);
    m_running.erase(found);
    if (!isRunningTasks())
        Q_EMIT isRunningTasksChanged();
}

void TaskTracker::execute(std::shared_ptr<Task> task)
{
    PESTD_ASSERT(task != nullptr, "null task");
    // Each receiver holds a reference, so the task lives until the emission that ends it
    // has returned, even when the clean-up drops the set's reference.
    connect(task.get(), &Task::finished, this, [this, task] { onFinished(task); });
    connect(task.get(), &Task::failed, this,
            [this, task](const QString &message) { onFailed(task, message); });
    const bool wasRunning = isRunningTasks();
    m_running.insert(task);
    LOG_DEBUG(lcTaskTracker, "executing {}({})", task->name(), fmt::ptr(task.get()));
    // A task that ends in here is cleaned up before the call returns; that clean-up has
    // compared against its own remembered state, so the check below stays silent for it.
    task->execute();
    if (isRunningTasks() != wasRunning)
        Q_EMIT isRunningTasksChanged();
}

void TaskTracker::onFinished(const std::shared_ptr<Task> &task)
{
    cleanupTask(task);
}

void TaskTracker::onFailed(const std::shared_ptr<Task> &task, const QString &message)
{
    Q_UNUSED(message)
    cleanupTask(task);
}
