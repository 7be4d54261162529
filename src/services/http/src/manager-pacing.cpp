// Host pacing: a retry pauses its host, and requests added for that host afterwards are
// spread out behind the pause with gaps that shrink to three quarters each time, until a
// new request finds its slot already past.

#include "http/manager.h"

#include "http-log.h"
#include "transaction.h"

#include "http/clock.h"
#include "http/reply.h"

#include <algorithm>
#include <cmath>

namespace http {

using namespace std::chrono;
using detail::lcHttpManager;

namespace {

// Whole units of the given duration, rounded up.
template<typename Unit>
typename Unit::rep ceilCount(steady_clock::duration span)
{
    return ceil<Unit>(span).count();
}

} // namespace

void Manager::scheduleRetry(detail::Transaction &transaction, const Reply &reply)
{
    const milliseconds delay = transaction.calculateRetryDelay(reply);
    // By id from here on: a handler of the signal may abort the transaction or drop its
    // client.
    const RequestId id = transaction.requestId();
    const steady_clock::time_point end = pauseHost(reply, delay, delay);
    const auto wholeSeconds = std::max<std::chrono::seconds::rep>(
        ceilCount<std::chrono::seconds>(end - m_clock.now()), 0);
    LOG_DEBUG(lcHttpManager, "We should retry transaction {} in {}", id,
              std::chrono::seconds(wholeSeconds));
    if (detail::Transaction *current = findTransaction(id)) {
        current->executeLater([this, id] { findAndExecuteTransaction(id); },
                              std::chrono::seconds(wholeSeconds));
    }
}

steady_clock::time_point Manager::pauseHost(const Reply &reply, milliseconds delay,
                                            milliseconds gap)
{
    const QString host = reply.url().host();
    HostDelay &entry = m_hostDelays[host];
    const steady_clock::time_point now = m_clock.now();
    // Counted from now: when every queued request of a failing host adds its delay to the
    // old end, one pause grows by the sum of them and outlasts the failure by far.
    const steady_clock::time_point end = std::max(entry.end, now + delay);
    // What made the pause holds until the pause has run out: a retry of another kind meanwhile
    // does not undo it.
    const bool running = entry.end > now;
    const bool throttled = reply.hasStatus(429) || (running && entry.throttled);
    const bool storageFull = isCloudStorageFull(reply) || (running && entry.storageFull);
    const bool throttledChanged = throttled != entry.throttled;
    const bool storageFullChanged = storageFull != entry.storageFull;
    entry.end = end;
    entry.delay = gap.count();
    entry.throttled = throttled;
    entry.storageFull = storageFull;
    Q_EMIT hostDelayChanged(host, end);
    if (throttledChanged)
        Q_EMIT hostThrottledChanged(host, throttled);
    if (storageFullChanged)
        Q_EMIT hostStorageFullChanged(host, storageFull);
    return end;
}

milliseconds Manager::startDelay(const QString &host)
{
    const auto it = m_hostDelays.find(host);
    if (it == m_hostDelays.end())
        return 0ms;
    HostDelay &entry = it->second;
    const steady_clock::time_point next = entry.end + milliseconds(entry.delay);
    entry.delay = static_cast<std::int64_t>(std::floor(static_cast<float>(entry.delay) * 0.75f));
    const milliseconds remaining(ceilCount<milliseconds>(next - m_clock.now()));
    if (remaining >= 1ms) {
        entry.end = next;
        Q_EMIT hostDelayChanged(host, next);
        return remaining;
    }
    dropPause(it);
    return remaining;
}

void Manager::dropPause(std::unordered_map<QString, HostDelay>::iterator it)
{
    const QString host = it->first;
    const HostDelay ended = it->second;
    m_hostDelays.erase(it);
    Q_EMIT hostDelayChanged(host, steady_clock::time_point());
    if (ended.throttled)
        Q_EMIT hostThrottledChanged(host, false);
    if (ended.storageFull)
        Q_EMIT hostStorageFullChanged(host, false);
}

void Manager::endPause(const QString &host)
{
    const auto it = m_hostDelays.find(host);
    if (it == m_hostDelays.end())
        return;
    LOG_DEBUG(lcHttpManager, "{} answered again, its pause ends", host);
    dropPause(it);
    // Requests spread out behind the pause go now; a retry keeps its own back-off, which a
    // cloud's Retry-After may have set for that request alone.
    // In the order they were added, as their slots were.
    std::vector<RequestId> ids = transactionIds();
    std::ranges::sort(ids);
    for (const RequestId id : ids) {
        detail::Transaction *waiting = findTransaction(id);
        if (waiting && waiting->waitsForStartSlot() && waiting->request().url().host() == host)
            executeTransaction(*waiting, 0ms);
    }
}

} // namespace http
