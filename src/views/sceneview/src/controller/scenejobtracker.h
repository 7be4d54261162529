#pragma once

// The controller's view of its worker's jobs: the first job whose completion ends the
// updating state, a running key action, and the working state that shows once the
// worker's queue has stayed busy for a while.

#include <QObject>
#include <QTimer>

class SceneJobTracker : public QObject
{
    Q_OBJECT

public:
    // workingDelayMs: how long the queue must stay busy before the working state; logTag
    // names the owner in the log lines.
    SceneJobTracker(int workingDelayMs, const void *logTag);

    bool updating() const { return m_lastRequestedJob > m_lastCompletedJob; }
    bool working() const { return m_working; }
    bool keyActionRunning() const { return m_pendingKeyActionJob != 0; }
    quint64 lastCompletedJob() const { return m_lastCompletedJob; }

    // The job whose completion ends the updating state.
    void setUpdateJob(quint64 job) { m_lastRequestedJob = job; }
    // A key action runs until its job has completed; job 0 (nothing posted) is ignored.
    void setPendingKeyActionJob(quint64 job);

    // The worker's reports: every job up to job has completed; its queue holds size jobs.
    void jobCompleted(quint64 job);
    void queueSizeChanged(int size);

Q_SIGNALS:
    void updatingChanged();
    // The update job has completed: once per update.
    void updated();
    void workingChanged();
    void keyActionRunningChanged();

private:
    void workingTimeout();

    const void *m_logTag;
    bool m_working = false;
    QTimer m_workingTimer;
    quint64 m_lastCompletedJob = 0;
    quint64 m_lastRequestedJob = 0;
    quint64 m_pendingKeyActionJob = 0;
};
