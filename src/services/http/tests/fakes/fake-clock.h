#pragma once

// A clock whose time moves only when a test moves it; its timers fire inside advance, in
// the order of their due times, with the clock standing at each one's due time.

#include "http/clock.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace httptest {

class FakeTimer;

class FakeClock : public http::Clock
{
public:
    FakeClock();
    ~FakeClock() override;

    std::chrono::steady_clock::time_point now() const override { return m_now; }
    std::chrono::system_clock::time_point wallNow() const override;
    std::unique_ptr<http::ClockTimer> createTimer(QObject *parent = nullptr) override;

    // Fires every timer that falls due up to now + span, also those started by a firing one.
    void advance(std::chrono::milliseconds span);
    // The time until the earliest running timer; none when none runs.
    std::optional<std::chrono::milliseconds> nextTimeout() const;
    int runningTimers() const;

private:
    friend class FakeTimer;
    FakeTimer *nextDue(std::chrono::steady_clock::time_point limit) const;

    std::chrono::steady_clock::time_point m_now;
    std::uint64_t m_nextSequence = 0;
    std::vector<FakeTimer *> m_timers;
};

} // namespace httptest
