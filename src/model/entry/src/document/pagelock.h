#pragma once

// The page lock keeps the threads of this program apart on a document's page files (the
// worker's jobs, conflict handling, page copies, clones); the entry lock beneath it keeps
// other processes out. Entry lock first, page mutex second; given back the other way round.
//
// The thread that holds the page lock may take it again: a second hold counts a level, as
// the entry lock does, instead of waiting for itself for ever.

#include "entryfile/entry-id.h"

#include <atomic>
#include <functional>
#include <mutex>

class QThread;

class PageLock
{
public:
    // The entry lock's two halves; lock answers whether it took a level.
    struct EntryLock
    {
        std::function<bool()> lock;
        std::function<bool()> unlock;
    };

    PageLock(entry::Id id, EntryLock entryLock);

    bool lock();
    // Refused, and nothing given back, on a thread that does not hold the lock.
    bool unlock();

private:
    const entry::Id m_id;
    const EntryLock m_entryLock;
    std::mutex m_mutex;
    std::atomic<QThread *> m_owner = nullptr;
    // Touched only by the owner of the mutex.
    int m_depth = 0;
};
