#pragma once

// Runs one job's recognition tasks strictly one after another and keeps the finished ones,
// in the order they finished, for the job to read their replies. A failed task stays at the
// head, linked, so that the job may start it again. GUI thread.

#include "handwritingconversion/recognitionjob.h"

#include <QObject>

#include <memory>
#include <vector>

class RecognitionTask;

class RecognitionQueue : public QObject
{
    Q_OBJECT

public:
    RecognitionQueue();
    ~RecognitionQueue() override;

    // Before the queue starts.
    void enqueue(std::unique_ptr<RecognitionTask> task);
    // Starts the first pending task; nothing when there is none.
    void start();

    int pendingCount() const { return int(m_pendingTasks.size()); }
    int completedCount() const { return int(m_completedTasks.size()); }
    const std::vector<std::unique_ptr<RecognitionTask>> &completedTasks() const
    {
        return m_completedTasks;
    }

Q_SIGNALS:
    void subtaskFinished();
    void finished();
    void failed(RecognitionTask *task, RecognitionJob::ConvertError error);

private Q_SLOTS:
    void onTaskFinished(const RecognitionTask &task);

private:
    void startFirst();

    // Declared so that the completed tasks go first.
    std::vector<std::unique_ptr<RecognitionTask>> m_pendingTasks;
    std::vector<std::unique_ptr<RecognitionTask>> m_completedTasks;
};
