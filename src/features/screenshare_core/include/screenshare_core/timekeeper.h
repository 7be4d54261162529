#pragma once

// A repeating timer behind an interface, through which the room broker keeps its room alive.

#include <chrono>
#include <functional>
#include <memory>

namespace screenshare {

class Timekeeper
{
public:
    virtual ~Timekeeper() = default;
    // Every call adds its callback; the timer (re)starts with the interval given last.
    virtual void schedule(std::chrono::milliseconds interval, std::function<void()> callback) = 0;
};

std::shared_ptr<Timekeeper> makeQTimekeeper();

} // namespace screenshare
