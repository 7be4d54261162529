/*
 * Sets and clears a cancellation flag by exchange; both calls return true exactly when they
 * changed it.
 */
#include "scene/render/interrupter.h"

#include "render/interrupter-log.h"

#include "shared/log.h"

Interrupter::Interrupter(const QString &name) : m_name(name) { }

bool Interrupter::interrupt()
{
    // Reading and setting are one step, so when several threads interrupt a clear flag at once,
    // only one of them gets true.
    const bool wasInterrupted = m_interrupted.exchange(true);
    if (wasInterrupted)
        LOG_DEBUG(lcInterrupter, "Interruption of {} requested (already previously interrupted)",
                  m_name);
    else
        LOG_DEBUG(lcInterrupter, "Interruption of {} requested (was not previously interrupted)",
                  m_name);
    return !wasInterrupted;
}

bool Interrupter::clearInterruption()
{
    const bool wasInterrupted = m_interrupted.exchange(false);
    if (wasInterrupted)
        LOG_DEBUG(lcInterrupter,
                  "Clearing interruption of {} requested (was previously interrupted)", m_name);
    else
        LOG_DEBUG(lcInterrupter,
                  "Clearing interruption of {} requested (not previously interrupted)", m_name);
    // Not negated, unlike in interrupt: true means a pending request was dropped.
    return wasInterrupted;
}
