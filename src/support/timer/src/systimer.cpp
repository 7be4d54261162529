/*
 * Runs a timer on one of two back ends, chosen once in the constructor: a timerfd watched by a
 * QSocketNotifier, or a QTimer. Methods that touch the back end test m_qtTimer first and otherwise
 * use the descriptor. On the descriptor path start() arms it through armDescriptor(), the event
 * loop finds it readable, and onActivation() reads the expiry before it emits timeout().
 * m_descriptorActive is this class's own record of the armed state, so it has to change together
 * with each arming and disarming.
 */
#include "timer/systimer.h"

#include "timer-log.h"

#include "shared/log.h"

#include <QSocketNotifier>

#include <fmt/chrono.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace systimer::qt {

namespace {

itimerspec sysTimerSpec(std::chrono::nanoseconds value, std::chrono::nanoseconds period)
{
    // The fraction must stay below one second, so whole seconds are split off first: 1500 ms
    // becomes {1, 500000000}.
    const auto toTimespec = [](std::chrono::nanoseconds duration) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
        return timespec {static_cast<time_t>(seconds.count()),
                         static_cast<long>((duration - seconds).count())};
    };
    // itimerspec holds the repeat period first and the first expiry second, the reverse of this
    // function's parameters.
    return itimerspec {toTimespec(period), toTimespec(value)};
}

} // namespace

SysTimer::SysTimer(QObject *parent) : SysTimer(Driver::SystemClock, parent) { }

SysTimer::SysTimer(Driver driver, QObject *parent) : QObject(parent)
{
    if (driver == Driver::SystemClock) {
        // Non-blocking matters because onActivation() may read when no expiry is pending; a
        // blocking read would then stall the event loop.
        m_descriptor = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (m_descriptor < 0)
            LOG_WARNING(lcSysTimer, "cannot create a system timer, using a Qt timer: {}",
                        std::strerror(errno));
    }
    if (m_descriptor >= 0) {
        auto *watcher = new QSocketNotifier(m_descriptor, QSocketNotifier::Read);
        connect(watcher, &QSocketNotifier::activated, this,
                [this](QSocketDescriptor socket) { onActivation(static_cast<int>(socket)); });
        m_descriptorWatcher = watcher;
    } else {
        // Reached on request or after timerfd_create failed; m_descriptor is negative either way.
        m_qtTimer = new QTimer;
        connect(m_qtTimer, &QTimer::timeout, this, &SysTimer::timeout);
    }
}

SysTimer::~SysTimer()
{
    delete m_qtTimer;
    // The notifier goes before the descriptor is closed, so the event loop never watches a closed
    // number.
    delete m_descriptorWatcher;
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

int SysTimer::interval() const
{
    return static_cast<int>(m_interval.count());
}

void SysTimer::setInterval(int msec)
{
    m_interval = std::chrono::milliseconds(msec);
    // A running descriptor keeps its current expiry; the new interval counts there from the next
    // start().
    if (m_qtTimer)
        m_qtTimer->setInterval(msec);
}

void SysTimer::setSingleShot(bool singleShot)
{
    m_singleShot = singleShot;
    if (m_qtTimer)
        m_qtTimer->setSingleShot(singleShot);
}

void SysTimer::start(std::chrono::milliseconds interval)
{
    m_interval = interval;
    start();
}

void SysTimer::start()
{
    // The stored interval is passed explicitly because the duration form of setInterval() does not
    // reach the QTimer.
    if (m_qtTimer)
        m_qtTimer->start(m_interval);
    else
        armDescriptor(m_interval);
}

void SysTimer::stop()
{
    if (m_qtTimer) {
        m_qtTimer->stop();
        return;
    }
    // Disarming also drops an expiry that is not read yet.
    const itimerspec disarmed {};
    timerfd_settime(m_descriptor, 0, &disarmed, nullptr);
    m_descriptorActive = false;
}

bool SysTimer::isActive() const
{
    return m_qtTimer ? m_qtTimer->isActive() : m_descriptorActive;
}

Qt::TimerType SysTimer::timerType() const
{
    return m_qtTimer ? m_qtTimer->timerType() : Qt::PreciseTimer;
}

int SysTimer::remainingTime() const
{
    return static_cast<int>(remainingTimeAsDuration().count());
}

std::chrono::milliseconds SysTimer::remainingTimeAsDuration() const
{
    if (m_qtTimer)
        return m_qtTimer->remainingTimeAsDuration();
    if (!m_descriptorActive)
        return std::chrono::milliseconds(-1);
    itimerspec current {};
    if (timerfd_gettime(m_descriptor, &current) != 0)
        return std::chrono::milliseconds(-1);
    // Rounds down: the 1 ns armed for a zero interval reads as 0 ms, still distinct from the -1 of
    // a stopped timer.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::seconds(current.it_value.tv_sec)
        + std::chrono::nanoseconds(current.it_value.tv_nsec));
}

void SysTimer::armDescriptor(std::chrono::milliseconds interval)
{
    if (interval.count() < 0) {
        LOG_WARNING(lcSysTimer, "cannot start a system timer with the negative interval {}",
                    interval);
        // Stopping keeps an earlier start from firing after the refused one.
        stop();
        return;
    }
    // An all-zero expiry would disarm the timer: an interval of 0 expires at once instead,
    // on the next pass of the event loop.
    const std::chrono::nanoseconds due
        = interval.count() == 0 ? std::chrono::nanoseconds(1) : std::chrono::nanoseconds(interval);
    const itimerspec timerValue
        = sysTimerSpec(due, m_singleShot ? std::chrono::nanoseconds(0) : due);
    // Flag 0 makes the time relative to now. Setting it replaces an armed expiry, so a restart
    // waits the full interval.
    if (timerfd_settime(m_descriptor, 0, &timerValue, nullptr) != 0) {
        LOG_WARNING(lcSysTimer, "cannot start a system timer: {}", std::strerror(errno));
        stop();
        return;
    }
    m_descriptorActive = true;
}

void SysTimer::onActivation(int fd)
{
    // With a Qt timer m_descriptor is -1 too, so comparing alone would let an fd of -1 through.
    if (fd < 0 || fd != m_descriptor)
        return;
    // The read yields the number of expiries since the last one and clears the readable state.
    // Several missed periods therefore give a single timeout().
    std::uint64_t expirations = 0;
    // Nothing to read when the timer was stopped or restarted after the event loop saw it
    // readable.
    if (::read(fd, &expirations, sizeof expirations) != sizeof expirations || !m_descriptorActive)
        return;
    // Cleared before the signal, so that observers see an inactive timer and a start() made by one
    // of them is not overwritten.
    if (m_singleShot)
        m_descriptorActive = false;
    // Observers may destroy this timer.
    Q_EMIT timeout();
}

} // namespace systimer::qt
