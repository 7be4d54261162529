#pragma once

#include "shared/task.h"

#include <QObject>

#include <memory>
#include <unordered_set>
#include <vector>

// Keeps running tasks alive until they end and tells whether any is running. The tracker
// ignores failure messages: attach a receiver to a task's failed() before handing it over
// to learn why it failed. Tracker, tasks and their receivers belong to one thread.
class TaskTracker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isRunningTasks READ isRunningTasks NOTIFY isRunningTasksChanged)

public:
    explicit TaskTracker(QObject *parent = nullptr);
    // Running tasks are not told; they lose the tracker's reference and nothing else.
    ~TaskTracker() override;

    bool isRunningTasks() const { return !m_running.empty(); }
    // In no particular order.
    std::vector<std::shared_ptr<Task>> runningTasks() const
    {
        return {m_running.begin(), m_running.end()};
    }

    // Forgets every running task.
    virtual void cleanupAll();
    // Forgets a task that has ended and detaches every receiver from its signals. A task
    // that is not running here is ignored.
    virtual void cleanupTask(std::shared_ptr<Task> task);
    // Hands a running task over to whoever goes on with it: the tracker forgets it and its
    // own receivers, and leaves every other receiver of the task as it is.
    void handOver(const std::shared_ptr<Task> &task);
    // Starts a task and keeps it until it ends.
    Q_INVOKABLE virtual void execute(std::shared_ptr<Task> task);

Q_SIGNALS:
    void isRunningTasksChanged();

public Q_SLOTS:
    void onFinished(const std::shared_ptr<Task> &task);
    void onFailed(const std::shared_ptr<Task> &task, const QString &message);

protected:
    qsizetype runningCount() const { return static_cast<qsizetype>(m_running.size()); }

private:
    std::unordered_set<std::shared_ptr<Task>> m_running;
};
