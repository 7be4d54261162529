/*
 * Computes when an exchange counts as stalled from the times its owner reports. Nothing here runs
 * a timer: the owner passes in the time of each event and asks for deadline() or stalled().
 */
#include "stall-watch.h"

#include <algorithm>
#include <utility>

namespace http::detail {

std::optional<std::chrono::milliseconds>
stallLimit(std::optional<std::chrono::milliseconds> transferTimeout)
{
    if (!transferTimeout)
        return DefaultStallLimit;
    if (transferTimeout->count() == 0)
        return std::nullopt;
    return *transferTimeout;
}

StallWatch::StallWatch(std::optional<std::chrono::milliseconds> limit, Clock::time_point start)
    : m_limit(limit), m_start(start), m_lastMove(start)
{ }

void StallWatch::waitForConnection()
{
    m_waitingForConnection = true;
}

void StallWatch::connected(Clock::time_point now)
{
    // Only the first call after a wait restarts the clock. Otherwise each byte would move m_start
    // and push back the upload's deadline.
    if (!std::exchange(m_waitingForConnection, false))
        return;
    m_start = now;
    m_lastMove = now;
}

void StallWatch::sent(qint64 done, qint64 total, Clock::time_point now)
{
    // A byte on its way: the exchange has its connection.
    if (done > m_sent)
        connected(now);
    if (total > 0)
        m_total = total;
    // Only progress counts as a move; a repeated report of the same position does not extend the
    // deadline.
    if (done > m_sent) {
        m_sent = done;
        m_lastMove = now;
    }
}

void StallWatch::received(Clock::time_point now)
{
    connected(now);
    m_answering = true;
    m_lastMove = now;
}

std::optional<StallWatch::Clock::time_point> StallWatch::deadline() const
{
    if (!m_limit)
        return std::nullopt;
    // With the default limit of 30 s this is 20 * 30 s, 10 minutes from the start.
    if (m_waitingForConnection)
        return m_start + *m_limit * ConnectionWaitLimits;
    Clock::time_point deadline = m_lastMove + *m_limit;
    // Applies once the whole body is handed over and until the answer begins. For 16 MiB, passing
    // is 16777216 * 1000 / 16384 = 1024000 ms, so with a 30 s limit the deadline is at least 1054
    // s after the start.
    if (!m_answering && m_total > 0 && m_sent >= m_total) {
        const auto passing = std::chrono::milliseconds(m_total * 1000 / SlowestLinkBytesPerSecond);
        deadline = std::max(deadline, m_start + passing + *m_limit);
    }
    return deadline;
}

bool StallWatch::stalled(Clock::time_point now) const
{
    const std::optional<Clock::time_point> end = deadline();
    return end && now >= *end;
}

} // namespace http::detail
