/*
 * Timers enter themselves in their clock's list, and advance repeatedly takes the earliest running
 * one within its span, sets the time to its due time and fires it. The clock owns none of the
 * timers, and each removes itself from the list when destroyed, so the clock must outlive them.
 */
#include "fakes/fake-clock.h"

#include <algorithm>
#include <functional>

namespace httptest {

using namespace std::chrono;

class FakeTimer final : public http::ClockTimer
{
public:
    explicit FakeTimer(FakeClock &clock) : m_clock(clock) { m_clock.m_timers.push_back(this); }
    ~FakeTimer() override { std::erase(m_clock.m_timers, this); }

    void setCallback(std::function<void()> callback) override { m_callback = std::move(callback); }
    void start(milliseconds interval) override
    {
        m_due = m_clock.m_now + interval;
        // A restart takes a new number too, so of two timers due at the same time the one started
        // last fires last.
        m_sequence = m_clock.m_nextSequence++;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    void fire()
    {
        // Cleared before the callback runs, so that a callback that starts this timer again leaves
        // it running.
        m_active = false;
        // A copy: the callback may destroy this timer.
        const std::function<void()> callback = m_callback;
        if (callback)
            callback();
    }

    FakeClock &m_clock;
    std::function<void()> m_callback;
    steady_clock::time_point m_due;
    std::uint64_t m_sequence = 0;
    bool m_active = false;
};

// Far from the epoch, which stands for "no time" in some signals.
FakeClock::FakeClock() : m_now(steady_clock::time_point(hours(1000))) { }

FakeClock::~FakeClock() = default;

system_clock::time_point FakeClock::wallNow() const
{
    // 2024-01-01T00:00:00Z plus the time that has passed on this clock.
    return system_clock::time_point(seconds(1704067200))
        + (m_now - steady_clock::time_point(hours(1000)));
}

std::unique_ptr<http::ClockTimer> FakeClock::createTimer(QObject *)
{
    return std::make_unique<FakeTimer>(*this);
}

FakeTimer *FakeClock::nextDue(steady_clock::time_point limit) const
{
    FakeTimer *next = nullptr;
    for (FakeTimer *timer : m_timers) {
        if (!timer->m_active || timer->m_due > limit)
            continue;
        if (!next || timer->m_due < next->m_due
            || (timer->m_due == next->m_due && timer->m_sequence < next->m_sequence)) {
            next = timer;
        }
    }
    return next;
}

void FakeClock::advance(milliseconds span)
{
    const steady_clock::time_point target = m_now + span;
    // Searched afresh on each turn, since a callback can start, stop or destroy timers. With a
    // span of 10 ms, a timer that restarts itself every 4 ms fires at 4 and 8 and stays due at 12.
    while (FakeTimer *timer = nextDue(target)) {
        // A timer started with a negative interval is due in the past, and the time must not go
        // back for it.
        m_now = std::max(m_now, timer->m_due);
        timer->fire();
    }
    m_now = target;
}

std::optional<milliseconds> FakeClock::nextTimeout() const
{
    const FakeTimer *next = nextDue(steady_clock::time_point::max());
    if (!next)
        return std::nullopt;
    return duration_cast<milliseconds>(next->m_due - m_now);
}

int FakeClock::runningTimers() const
{
    return static_cast<int>(
        std::ranges::count_if(m_timers, [](const FakeTimer *timer) { return timer->m_active; }));
}

} // namespace httptest
