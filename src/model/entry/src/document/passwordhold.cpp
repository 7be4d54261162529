/*
 * Keeps the password and the locked state in step with the worker's answers and a timer. An
 * accepted password is remembered as the reason for the unlocking, so that its expiry locks the
 * document again.
 */
#include "document/passwordhold.h"

#include <QTimerEvent>

#include <utility>

PasswordHold::PasswordHold(QObject *timerOwner, std::function<void(bool)> lockedChanged)
    : m_timerOwner(timerOwner), m_lockedChanged(std::move(lockedChanged))
{ }

void PasswordHold::setLocked(bool locked)
{
    if (m_locked == locked)
        return;
    m_locked = locked;
    m_lockedChanged(locked);
}

quint64 PasswordHold::setPassword(const QString &password, int timeoutMs)
{
    // Counted before the comparison, so the same password retyped gets a new number while the
    // timer runs on to its old deadline.
    ++m_try;
    if (m_password == password)
        return m_try;
    m_password = password;
    if (password.isEmpty())
        m_timer.stop();
    else
        m_timer.start(timeoutMs, m_timerOwner);
    return m_try;
}

void PasswordHold::reset()
{
    // The locked state stays as it is, and with the timer stopped the forgotten password no longer
    // expires.
    m_password.clear();
    m_timer.stop();
}

void PasswordHold::onInvalidPassword()
{
    m_unlockedByPassword = false;
    if (!m_locked)
        setLocked(true);
}

void PasswordHold::onLoadingSucceeded()
{
    // A worker may open the document for other reasons (a thumbnail) before anyone gave the
    // password: only an accepted password takes the lock away.
    if (!m_locked || m_password.isEmpty())
        return;
    m_unlockedByPassword = true;
    setLocked(false);
}

bool PasswordHold::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId())
        return false;
    m_password.clear();
    m_timer.stop();
    // The exchange also clears the flag, so one unlocking leads to at most one locking by expiry.
    if (std::exchange(m_unlockedByPassword, false))
        setLocked(true);
    return true;
}
