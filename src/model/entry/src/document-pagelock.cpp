// The page lock keeps the threads of this program apart on a document's page files (the
// worker's jobs, conflict handling, page copies, clones); the entry lock beneath it keeps
// other processes out. Entry lock first, page mutex second; given back the other way round.
//
// The thread that holds the page lock may take it again: a second hold counts a level, as
// the entry lock does, instead of waiting for itself for ever.

#include "entry/document.h"

#include "entry-log.h"

#include <QThread>

bool Document::lockPages()
{
    if (!lock())
        return false;
    QThread *const self = QThread::currentThread();
    if (m_pageLockOwner.load() == self) {
        LOG_WARNING(lcEntry, "Trying to relock at same thread");
        ++m_pageLockDepth;
        return true;
    }
    if (!m_pageMutex.try_lock()) {
        LOG_WARNING(lcEntry, "Could not grab page mutex without timeout, trying blocking grab {}",
                    id());
        // The entry lock level taken above stays held while waiting.
        m_pageMutex.lock();
    }
    m_pageLockOwner = self;
    m_pageLockDepth = 1;
    return true;
}

bool Document::unLockPages()
{
    if (m_pageLockOwner.load() != QThread::currentThread()) {
        LOG_WARNING(lcEntry,
                    "Trying to unlock pages from another thread than the one that locked {}", id());
        return false;
    }
    if (--m_pageLockDepth == 0) {
        m_pageLockOwner = nullptr;
        m_pageMutex.unlock();
    }
    return unlock();
}
