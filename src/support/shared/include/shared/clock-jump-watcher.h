#pragma once

// Tells when this computer's date is set while the program runs: a person setting a wrong
// clock right, or a time service stepping it. The cloud's clock as this computer knows it
// (cloud-clock.h) is its date less a measured difference, and a jump of the date changes that
// difference by as much, so the jump is told with its size.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace cloudclock {

struct ClockSample
{
    // This computer's date.
    std::chrono::system_clock::time_point date;
    // Time that only runs forward and is not set by anyone, suspended machines included.
    std::chrono::nanoseconds elapsed;
};

// Both clocks now.
ClockSample sampleClocks();

class ClockJumpWatcher : public QObject
{
    Q_OBJECT

public:
    // A date that moves this much less or more than elapsed time was set: smaller differences
    // are the reading's own and the measure of the cloud's clock takes them as none.
    static constexpr std::chrono::milliseconds kTolerance {2000};

    // Samples the clocks every interval through `sample` (the computer's clocks when none).
    explicit ClockJumpWatcher(std::chrono::milliseconds interval = std::chrono::seconds(2),
                              std::function<ClockSample()> sample = {}, QObject *parent = nullptr);

    // Compares the clocks with their last sample and emits jumped when the date moved.
    void check();

Q_SIGNALS:
    // The date moved by `by` more than elapsed time did (back when negative).
    void jumped(std::chrono::milliseconds by);

private:
    std::function<ClockSample()> m_sample;
    // The date less the elapsed time at the last sample.
    std::chrono::nanoseconds m_lastDifference;
    QTimer m_timer;
};

} // namespace cloudclock
