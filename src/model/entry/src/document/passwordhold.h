#pragma once

// Whether a document is locked by a password, and the password entered for it. An entered
// password is forgotten the given time after it last changed; the next worker then opens the
// document without it, so the document asks for it again. Each password given is a try of
// its own, numbered: the worker's answer names the try it answers, and only the answer to the
// try held now is the password's.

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
    // The number of the try that gave the password held; it stays when the password is
    // forgotten, and no answer to it counts then.
    quint64 passwordTry() const { return m_try; }

    void setLocked(bool locked);
    // As the content file says, without telling anyone.
    void markLocked() { m_locked = true; }
    // A new try, also of the same password retyped; its number.
    quint64 setPassword(const QString &password, int timeoutMs);
    void reset();
    // Whether a refusal of the given try is the refusal of the password held: an answer to
    // an earlier try, or to a password forgotten since, is not.
    bool refuses(quint64 tried) const { return tried == m_try && !m_password.isEmpty(); }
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
    quint64 m_try = 0;
    QBasicTimer m_timer;
};
