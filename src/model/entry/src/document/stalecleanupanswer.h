#pragma once

// The library runs one stale-resource clean-up at a time and waits for each one's answer:
// this answers it exactly once, also for a worker that ended the job without one (it could
// not take the page lock), which would otherwise stop the library's queue for good.

#include "entryfile/entry-id.h"

#include <functional>

class QObject;

class StaleCleanupAnswer
{
public:
    // context: the object on whose thread the worker's results and the fallback arrive.
    StaleCleanupAnswer(QObject *context, entry::Id id, std::function<void(bool success)> answer);

    // Answers now, whether the worker still owes its answer or not.
    void answer(bool success);
    // A clean-up handed to the worker owes its answer.
    void expect() { m_owed = true; }
    // After the worker ran its jobs: answers failure unless the worker's own answer, queued
    // before this, came.
    void queueFallback();
    // The worker's answer; one that came after the fallback is dropped.
    void onWorkerAnswer(bool success);

private:
    QObject *const m_context;
    const entry::Id m_id;
    const std::function<void(bool)> m_answer;
    bool m_owed = false;
};
