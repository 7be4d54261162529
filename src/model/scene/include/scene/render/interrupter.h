#pragma once

// A named one-bit cancellation flag. Whoever starts long work holds it (shared, or embedded
// while it outlives every user) and sets it; the code doing the work polls it and stops or
// throws its result away. Any thread may set, clear or read it at any moment: both changes
// are one exchange, so of any number of racing interrupt calls between two clears exactly
// one answers true, which lets a holder use it as a one-shot latch.

#include <QString>

#include <atomic>

class Interrupter
{
public:
    // The name labels the log lines only; it may be empty.
    explicit Interrupter(const QString &name);
    Interrupter(const Interrupter &) = delete;
    Interrupter &operator=(const Interrupter &) = delete;

    // True when the flag was not set before: the first interruption since construction or
    // the last clear.
    bool interrupt();
    // True when the flag was set before. Re-arms the flag for reuse.
    bool clearInterruption();
    bool isInterrupted() const { return m_interrupted.load(); }
    // For work that polls the flag without knowing its owner.
    const std::atomic<bool> &flag() const { return m_interrupted; }

    const QString &name() const { return m_name; }

private:
    std::atomic<bool> m_interrupted {false};
    const QString m_name;
};
