/*
 * Derives three states from job numbers and queue sizes, and signals only their changes. Job
 * numbers must rise, because completion is judged by comparing them.
 */
#include "scenejobtracker.h"

#include "scenecontroller-log.h"

#include "shared/log.h"

SceneJobTracker::SceneJobTracker(int workingDelayMs, const void *logTag) : m_logTag(logTag)
{
    m_workingTimer.setSingleShot(true);
    m_workingTimer.setInterval(workingDelayMs);
    connect(&m_workingTimer, &QTimer::timeout, this, &SceneJobTracker::workingTimeout);
}

void SceneJobTracker::setPendingKeyActionJob(quint64 job)
{
    if (job == 0)
        return;
    const bool wasRunning = keyActionRunning();
    m_pendingKeyActionJob = job;
    if (!wasRunning)
        Q_EMIT keyActionRunningChanged();
}

void SceneJobTracker::jobCompleted(quint64 job)
{
    const bool wasUpdating = updating();
    m_lastCompletedJob = job;
    // With job 5 requested, completing 4 changes nothing and completing 5 ends the update. Zeroing
    // the request then keeps updated() from repeating.
    if (wasUpdating != updating()) {
        Q_EMIT updatingChanged();
        if (wasUpdating) {
            m_lastRequestedJob = 0;
            Q_EMIT updated();
        }
    }
    if (m_pendingKeyActionJob != 0 && m_lastCompletedJob >= m_pendingKeyActionJob) {
        // Cleared before the signal, so receivers already read false.
        m_pendingKeyActionJob = 0;
        Q_EMIT keyActionRunningChanged();
    }
}

void SceneJobTracker::queueSizeChanged(int size)
{
    if (size == 0) {
        m_workingTimer.stop();
        if (m_working) {
            LOG_DEBUG(lcSceneController, "{}: exiting 'working' state...", m_logTag);
            m_working = false;
            Q_EMIT workingChanged();
        }
    } else if (size == 1) {
        // Sizes above 1 leave the timer alone, so a growing queue doesn't put off the working
        // state.
        m_workingTimer.start();
    }
}

void SceneJobTracker::workingTimeout()
{
    if (m_working)
        return;
    LOG_DEBUG(lcSceneController, "{}: entering 'working' state...", m_logTag);
    m_working = true;
    Q_EMIT workingChanged();
}
