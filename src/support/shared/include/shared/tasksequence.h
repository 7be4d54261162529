#pragma once

#include "shared/task.h"

#include <memory>
#include <vector>

// Runs its subtasks one after another in the order they were added; finishes after the
// last one has finished and fails, without running the rest, at the first that fails.
class TaskSequence : public Task
{
    Q_OBJECT

public:
    TaskSequence();
    ~TaskSequence() override;

    // Called before execute().
    void addSubtask(std::shared_ptr<Task> task);

    void execute() override;

private Q_SLOTS:
    void subtaskFinished();
    void subtaskFailed(QString msg);

private:
    // Front is the subtask that runs.
    std::vector<std::shared_ptr<Task>> m_subtasks;
};
