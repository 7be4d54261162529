#include "http/clock.h"

#include <QObject>
#include <QTimer>

namespace http {

namespace {

class SystemTimer final : public ClockTimer
{
public:
    explicit SystemTimer(QObject *parent)
    {
        m_timer.setSingleShot(true);
        if (parent)
            m_timer.setParent(parent);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // A copy: the callback may replace itself or destroy this timer.
            const std::function<void()> callback = m_callback;
            if (callback)
                callback();
        });
    }
    // The timer is a member: as a child it leaves its parent before the parent's children
    // are deleted.
    ~SystemTimer() override = default;

    void setCallback(std::function<void()> callback) override { m_callback = std::move(callback); }
    void start(std::chrono::milliseconds interval) override { m_timer.start(interval); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_callback;
};

class SystemClock final : public Clock
{
public:
    std::chrono::steady_clock::time_point now() const override
    {
        return std::chrono::steady_clock::now();
    }
    std::chrono::system_clock::time_point wallNow() const override
    {
        return std::chrono::system_clock::now();
    }
    std::unique_ptr<ClockTimer> createTimer(QObject *parent) override
    {
        return std::make_unique<SystemTimer>(parent);
    }
};

} // namespace

ClockTimer::~ClockTimer() = default;

Clock::~Clock() = default;

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

} // namespace http
