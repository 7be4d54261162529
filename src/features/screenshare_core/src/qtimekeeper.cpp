/*
 * Implements the repeating timer on a single QTimer. Each schedule() call adds another connection
 * to its timeout, so earlier callbacks keep firing, now at the newest interval.
 */
#include "screenshare_core/timekeeper.h"

#include <QTimer>

namespace screenshare {

namespace {

class QTimekeeper : public Timekeeper
{
public:
    void schedule(std::chrono::milliseconds interval, std::function<void()> callback) override
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(callback),
                         Qt::DirectConnection);
        m_timer.start(interval);
    }

private:
    QTimer m_timer;
};

} // namespace

std::shared_ptr<Timekeeper> makeQTimekeeper()
{
    return std::make_shared<QTimekeeper>();
}

} // namespace screenshare
