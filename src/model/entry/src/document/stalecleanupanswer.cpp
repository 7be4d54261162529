/*
 * Passes on one answer for each one owed: the worker's answer and the queued fallback both test
 * the same flag, and whichever arrives first clears it.
 */
#include "document/stalecleanupanswer.h"

#include "entry-log.h"

#include <QMetaObject>

#include <utility>

StaleCleanupAnswer::StaleCleanupAnswer(QObject *context, entry::Id id,
                                       std::function<void(bool)> answer)
    : m_context(context), m_id(std::move(id)), m_answer(std::move(answer))
{ }

void StaleCleanupAnswer::answer(bool success)
{
    // Cleared before the call, so that an expect made from within the answer function is not wiped
    // out afterwards.
    m_owed = false;
    m_answer(success);
}

void StaleCleanupAnswer::queueFallback()
{
    // The context ends before this does: a fallback still queued then never runs.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            // Tested when the queued call runs, not when it is posted, so a worker answer
            // delivered in between has already cleared the flag.
            if (!m_owed)
                return;
            LOG_WARNING(lcEntry, "Stale resource clean-up of {} ended without a result", m_id);
            answer(false);
        },
        Qt::QueuedConnection);
}

void StaleCleanupAnswer::onWorkerAnswer(bool success)
{
    if (!m_owed) {
        LOG_DEBUG(lcEntry, "Stale resource clean-up result of {} came late; already answered",
                  m_id);
        return;
    }
    answer(success);
}
