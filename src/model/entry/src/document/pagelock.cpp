/*
 * Takes the entry lock and then a mutex, which an owner and a depth make re-entrant for the thread
 * holding it. Each successful lock takes one entry lock level and so needs its own unlock.
 */
#include "document/pagelock.h"

#include "entry-log.h"

#include <QThread>

#include <utility>

PageLock::PageLock(entry::Id id, EntryLock entryLock)
    : m_id(std::move(id)), m_entryLock(std::move(entryLock))
{ }

bool PageLock::lock()
{
    if (!m_entryLock.lock())
        return false;
    QThread *const self = QThread::currentThread();
    if (m_owner.load() == self) {
        LOG_WARNING(lcEntry, "Trying to relock at same thread");
        ++m_depth;
        return true;
    }
    if (!m_mutex.try_lock()) {
        LOG_WARNING(lcEntry, "Could not grab page mutex without timeout, trying blocking grab {}",
                    m_id);
        // The entry lock level taken above stays held while waiting.
        m_mutex.lock();
    }
    m_owner = self;
    m_depth = 1;
    return true;
}

bool PageLock::unlock()
{
    if (m_owner.load() != QThread::currentThread()) {
        LOG_WARNING(lcEntry,
                    "Trying to unlock pages from another thread than the one that locked {}", m_id);
        return false;
    }
    // After two locks the first unlock leaves a depth of 1 and keeps the mutex. The owner is
    // cleared before the mutex is released; cleared afterwards, it could wipe out the next
    // holder's entry.
    if (--m_depth == 0) {
        m_owner = nullptr;
        m_mutex.unlock();
    }
    return m_entryLock.unlock();
}
