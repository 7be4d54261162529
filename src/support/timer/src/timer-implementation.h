/*
 * Hides from Timer which clock it runs on, behind an interface with one implementation over a
 * QTimer and one over a SysTimer. Calls go down through the virtual methods to the owned timer;
 * expiries come back through the `timeout` notifier, which the constructors connect to that
 * timer's signal.
 */
#pragma once

#include "timer/systimer.h"

#include <pestd/notifier.h>

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

// What a Timer runs on. Both implementations are single shot.
class TimerImplementation : public QObject
{
public:
    ~TimerImplementation() override;

    // Starts or restarts; the given interval becomes the interval.
    virtual void start(std::chrono::milliseconds interval) = 0;
    // Runs with the interval given to the constructor or to the latest start(interval).
    virtual void start() = 0;
    // No expiry follows.
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // Negative while the timer is not running.
    virtual std::chrono::milliseconds remainingTime() const = 0;

    // Notified once per expiry.
    pestd::notifier<> timeout;
};

class QTimerImplementation : public TimerImplementation
{
    Q_OBJECT

public:
    explicit QTimerImplementation(std::chrono::milliseconds interval);
    ~QTimerImplementation() override;

    void start(std::chrono::milliseconds interval) override { m_timer.start(interval); }
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    std::chrono::milliseconds remainingTime() const override
    {
        return m_timer.remainingTimeAsDuration();
    }

private:
    // As a member of the derived class it is destroyed before the base's `timeout`, so no expiry
    // reaches a dead notifier.
    QTimer m_timer;
};

// Differs from QTimerImplementation only while SysTimer holds a descriptor; on its Qt fallback,
// suspended time is not made up for either.
class QSysTimerImplementation : public TimerImplementation
{
    Q_OBJECT

public:
    explicit QSysTimerImplementation(std::chrono::milliseconds interval);
    ~QSysTimerImplementation() override;

    void start(std::chrono::milliseconds interval) override { m_timer->start(interval); }
    void start() override { m_timer->start(); }
    void stop() override { m_timer->stop(); }
    bool isActive() const override { return m_timer->isActive(); }
    std::chrono::milliseconds remainingTime() const override
    {
        return m_timer->remainingTimeAsDuration();
    }

private:
    std::unique_ptr<systimer::qt::SysTimer> m_timer;
};
