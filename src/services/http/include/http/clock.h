#pragma once

// Where the request layer reads the time and gets its single-shot timers. Managers use the
// system clock unless they are given another (tests give one whose time they move by hand).

#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace http {

// Single shot; belongs to the thread that created it.
class ClockTimer
{
public:
    virtual ~ClockTimer();
    // Replaces any callback given before. The timer may be destroyed from inside it.
    virtual void setCallback(std::function<void()> callback) = 0;
    // Starts or restarts.
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class Clock
{
public:
    virtual ~Clock();
    virtual std::chrono::steady_clock::time_point now() const = 0;
    virtual std::chrono::system_clock::time_point wallNow() const = 0;
    // A timer that is a Qt child of the parent, when one is given, so that it moves to
    // another thread with it.
    virtual std::unique_ptr<ClockTimer> createTimer(QObject *parent = nullptr) = 0;

    // The machine's clocks and Qt's timers.
    static Clock &system();
};

} // namespace http
