#pragma once

// Whether a document is locked by a password, and the password entered for it. An entered
// password is forgotten the given time after it last changed; the next worker then opens the
// document without it, so the document asks for it again.

#include <QBasicTimer>
#include <QString>

#include <functional>

class QObject;
class QTimerEvent;

class PasswordHold
{
public:
    // timerOwner: the object whose timer events reach timerEvent. lockedChanged: told of
    // every change of locked(), but for markLocked's.
    PasswordHold(QObject *timerOwner, std::function<void(bool locked)> lockedChanged);

    bool locked() const { return m_locked; }
    const QString &password() const { return m_password; }

    void setLocked(bool locked);
    // As the content file says, without telling anyone.
    void markLocked() { m_locked = true; }
    void setPassword(const QString &password, int timeoutMs);
    void reset();
    // The worker refused the password held, or opened the document: with the password held,
    // if any.
    void onInvalidPassword();
    void onLoadingSucceeded();
    // Whether the event was this hold's timer.
    bool timerEvent(QTimerEvent *event);

private:
    QObject *const m_timerOwner;
    const std::function<void(bool)> m_lockedChanged;
    bool m_locked = false;
    // The password held now is the one that took the lock away.
    bool m_unlockedByPassword = false;
    QString m_password;
    QBasicTimer m_timer;
};
