#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace systimer::qt {

// A timer that counts time the way the operating system's timer does: on Linux a timerfd
// on CLOCK_BOOTTIME, which keeps counting while the machine is suspended, so a timer that
// fell due during a suspend fires at resume instead of a whole interval later. Where no
// such timer can be made it runs on a Qt timer (descriptor() is then -1), which behaves
// alike except across suspends.
class SysTimer : public QObject
{
    Q_OBJECT

public:
    enum class Driver {
        // The operating system's timer, else a Qt timer.
        SystemClock,
        QtTimer,
    };

    explicit SysTimer(QObject *parent = nullptr);
    explicit SysTimer(Driver driver, QObject *parent = nullptr);
    ~SysTimer() override;

    // The operating-system timer's descriptor, or -1 while a Qt timer drives this one.
    int descriptor() const { return m_descriptor; }

    int interval() const;
    std::chrono::milliseconds intervalAsDuration() const { return m_interval; }
    void setInterval(int msec);
    // Only stores the interval; start() always hands the stored one on.
    void setInterval(std::chrono::milliseconds interval) { m_interval = interval; }

    bool isSingleShot() const { return m_singleShot; }
    void setSingleShot(bool singleShot);

    // Starts or restarts with this interval, which becomes the interval.
    void start(std::chrono::milliseconds interval);
    void start();
    void stop();
    bool isActive() const;
    Qt::TimerType timerType() const;

    // Time left until expiry; negative while the timer is not running.
    int remainingTime() const;
    std::chrono::milliseconds remainingTimeAsDuration() const;

Q_SIGNALS:
    void timeout();

public Q_SLOTS:
    // The descriptor became readable: the operating-system timer expired.
    void onActivation(int fd);

private:
    void armDescriptor(std::chrono::milliseconds interval);

    int m_descriptor = -1;
    QObject *m_descriptorWatcher = nullptr;
    bool m_singleShot = false;
    std::chrono::milliseconds m_interval {0};
    QTimer *m_qtTimer = nullptr;
    // Whether the descriptor is armed; the Qt timer keeps its own state.
    bool m_descriptorActive = false;
};

} // namespace systimer::qt
