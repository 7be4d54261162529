/*
 * Prepares both back ends alike: each stores the interval, is made single shot, and has its Qt
 * signal forwarded to the `timeout` notifier.
 */
#include "timer-implementation.h"

TimerImplementation::~TimerImplementation() = default;

QTimerImplementation::QTimerImplementation(std::chrono::milliseconds interval)
{
    m_timer.setInterval(interval);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { timeout(); });
}

QTimerImplementation::~QTimerImplementation() = default;

QSysTimerImplementation::QSysTimerImplementation(std::chrono::milliseconds interval)
    : m_timer(std::make_unique<systimer::qt::SysTimer>())
{
    // The default SysTimer asks for the system clock and may itself have fallen back to a Qt
    // timer.
    m_timer->setInterval(interval);
    m_timer->setSingleShot(true);
    connect(m_timer.get(), &systimer::qt::SysTimer::timeout, this, [this] { timeout(); });
}

QSysTimerImplementation::~QSysTimerImplementation() = default;
