/*
 * Keeps the password behind a mutex; readers get a copy made while the lock is held.
 */
#include "worker/documentworker.h"

DocumentWorker::DocumentWorker(QObject *parent) : QObject(parent) { }

DocumentWorker::~DocumentWorker() = default;

void DocumentWorker::setPassword(const QString &password)
{
    std::lock_guard lock(m_mutex);
    m_password = password;
}

QString DocumentWorker::password() const
{
    std::lock_guard lock(m_mutex);
    return m_password;
}
