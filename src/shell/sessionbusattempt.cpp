/*
 * Makes the first request for the session bus on a thread of its own, where that bus is out of
 * reach; the destructor joins the thread.
 */
#include "sessionbusattempt.h"

#include "shared/session-bus.h"

#include <QDBusConnection>

SessionBusAttempt::~SessionBusAttempt()
{
    finish();
}

void SessionBusAttempt::start()
{
    if (m_thread.joinable() || !sessionBusOutOfReach())
        return;
    std::promise<void> ended;
    m_ended = ended.get_future().share();
    m_thread = std::thread([ended = std::move(ended)]() mutable {
        (void)QDBusConnection::sessionBus();
        ended.set_value();
    });
}

void SessionBusAttempt::finish()
{
    if (m_thread.joinable())
        m_thread.join();
}
