/*
 * Ties a named Timer to the implementation its type selects, and logs starts, stops and expiries.
 * Calls pass straight down to m_implementation; an expiry comes back up through the lambda
 * subscribed in the constructor, which then notifies the Timer's own observers.
 */
#include "timer/timer.h"

#include "timer-implementation.h"
#include "timer-log.h"

#include "shared/log.h"

#include <pestd/assert.h>

#include <fmt/chrono.h>

// At this threshold the expiry lines appear by default, while the debug lines for starts and stops
// need a logging rule.
Q_LOGGING_CATEGORY(lcSysTimer, "qz.sys.timer", QtInfoMsg)

namespace {

std::unique_ptr<TimerImplementation> makeTimerImplementation(Timer::Type type,
                                                             std::chrono::milliseconds interval)
{
    switch (type) {
    case Timer::Type::Normal:
        return std::make_unique<QTimerImplementation>(interval);
    case Timer::Type::Rtc:
        return std::make_unique<QSysTimerImplementation>(interval);
    }
    // Reached only by a value outside the enumerators, such as a cast 7; the constructor's
    // assertion then reports it.
    return nullptr;
}

} // namespace

Timer::Timer(std::chrono::milliseconds interval, Type type, std::string_view name)
    : m_implementation(makeTimerImplementation(type, interval)), m_type(type), m_name(name)
{
    PESTD_ASSERT(m_implementation != nullptr, "unknown timer type {}", static_cast<int>(type));
    // The token is dropped on purpose: the subscription lasts as long as the implementation.
    m_implementation->timeout.subscribe(
        [this] {
            LOG_INFO(lcSysTimer, "{} timer {} timed out", m_type, m_name);
            // Observers may restart or destroy this timer; nothing of it is touched after.
            timeout();
        },
        pestd::ObserverType::Permanent);
}

Timer::~Timer() = default;

void Timer::start(std::chrono::milliseconds interval)
{
    m_implementation->start(interval);
    // Logged after the start, so the remaining time shown is that of the new run.
    LOG_DEBUG(lcSysTimer, "started {} {} with interval {}", m_type, m_name,
              m_implementation->remainingTime());
}

void Timer::start()
{
    // Logged before the start, so this shows what was left of the previous run: -1ms for an idle
    // timer.
    LOG_DEBUG(lcSysTimer, "starting {} {} with interval {}", m_type, m_name,
              m_implementation->remainingTime());
    m_implementation->start();
}

void Timer::stop()
{
    // Read before stopping, since afterwards the remaining time is negative.
    LOG_DEBUG(lcSysTimer, "stopping {} {} with remaining interval {}", m_type, m_name,
              m_implementation->remainingTime());
    m_implementation->stop();
}

bool Timer::isActive() const
{
    return m_implementation->isActive();
}

std::chrono::milliseconds Timer::remainingTime() const
{
    return m_implementation->remainingTime();
}
