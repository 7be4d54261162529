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
    m_thread = std::thread([] { (void)QDBusConnection::sessionBus(); });
}

void SessionBusAttempt::finish()
{
    if (m_thread.joinable())
        m_thread.join();
}
