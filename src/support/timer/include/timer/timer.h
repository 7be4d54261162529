#pragma once

#include "shared/enum-format.h"

#include <pestd/notifier.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

class TimerImplementation;

// A named one-shot timer. Subscribe to `timeout`, then start it; each start yields at most
// one expiry, and an observer may start it again. It belongs to the thread that creates
// it, which must run a Qt event loop; observers run inside that loop.
class Timer
{
public:
    // Normal runs on a Qt timer, Rtc on the system timer, which also counts the time the
    // machine spends suspended. Printed as "Type::Normal" ({:n} the number, {:s} the name).
#define QZ_TIMER_TYPES(X) X(Normal, 0) X(Rtc, 1)
    enum class Type { QZ_TIMER_TYPES(QZ_ENUMERATOR) };
    QZ_ENUM_NAMES_IN_CLASS(Type, QZ_TIMER_TYPES)
#undef QZ_TIMER_TYPES

    // Not started yet.
    Timer(std::chrono::milliseconds interval, Type type, std::string_view name);
    // Silent; a running timer never fires after this.
    ~Timer();

    // The implementation's subscription refers to this object.
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;

    // Starts or restarts from the full interval, which becomes the interval.
    void start(std::chrono::milliseconds interval);
    void start();
    void stop();
    bool isActive() const;
    // Negative while the timer is not running.
    std::chrono::milliseconds remainingTime() const;

    pestd::notifier<> timeout;

private:
    std::unique_ptr<TimerImplementation> m_implementation;
    Type m_type;
    std::string m_name;
};
