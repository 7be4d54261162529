/*
 * Detects that the system date was set by comparing it with a clock that such a change leaves
 * alone. A timer calls check(), which takes a ClockSample and emits jumped() once the gap between
 * the two clocks has moved by more than kTolerance.
 */
#include "shared/clock-jump-watcher.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <time.h>
#endif

namespace cloudclock {

namespace {

std::chrono::nanoseconds differenceOf(const ClockSample &sample)
{
    return sample.date.time_since_epoch() - sample.elapsed;
}

} // namespace

ClockSample sampleClocks()
{
    ClockSample sample {std::chrono::system_clock::now(), {}};
#ifdef Q_OS_LINUX
    // The monotonic clock stops while the machine sleeps and the date does not: every resume
    // would look like a date set forward by the sleep.
    timespec boot {};
    if (clock_gettime(CLOCK_BOOTTIME, &boot) == 0) {
        sample.elapsed = std::chrono::seconds(boot.tv_sec) + std::chrono::nanoseconds(boot.tv_nsec);
        return sample;
    }
#endif
    sample.elapsed = std::chrono::steady_clock::now().time_since_epoch();
    return sample;
}

// The first sample is taken here as the baseline, through m_sample, which must therefore be
// initialised before m_lastDifference.
ClockJumpWatcher::ClockJumpWatcher(std::chrono::milliseconds interval,
                                   std::function<ClockSample()> sample, QObject *parent)
    : QObject(parent),
      m_sample(sample ? std::move(sample) : std::function<ClockSample()>(&sampleClocks)),
      m_lastDifference(differenceOf(m_sample()))
{
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ClockJumpWatcher::check);
    m_timer.start(interval);
}

void ClockJumpWatcher::check()
{
    const std::chrono::nanoseconds difference = differenceOf(m_sample());
    const auto moved
        = std::chrono::duration_cast<std::chrono::milliseconds>(difference - m_lastDifference);
    // The baseline stays put for small moves, so slow drift adds up until it passes the tolerance
    // and is reported as one jump.
    if (std::chrono::abs(moved) <= kTolerance)
        return;
    // Stored before emitting, so one change is reported once: a date set an hour ahead gives
    // +3600000 ms, then nothing.
    m_lastDifference = difference;
    Q_EMIT jumped(moved);
}

} // namespace cloudclock
