// The entry lock: a lock file between processes, a nesting count within this process. The
// count is the process's, not a thread's: any thread's lock while it is above 0 adds a
// level, and any thread may give one back. The last level stores what changed.

#include "entry/entry.h"

#include "entry-log.h"

#include "filesystem/file-system.h"

#include <QFileInfo>

#include <atomic>

namespace {

std::atomic<std::chrono::milliseconds::rep> g_firstWait {1000};
std::atomic<std::chrono::milliseconds::rep> g_secondWait {30000};

} // namespace

void Entry::setLockTimeouts(std::chrono::milliseconds firstWait,
                            std::chrono::milliseconds secondWait)
{
    g_firstWait = firstWait.count();
    g_secondWait = secondWait.count();
}

bool Entry::lockFolderIsReadOnly() const
{
    if (m_fileLocker->error() != QLockFile::PermissionError)
        return false;
    const QString folder = QFileInfo(entry::Files::lockFilePath(id())).absolutePath();
    return !FileSystem::instance().isWritableFolder(folder);
}

bool Entry::lock()
{
    std::unique_lock guard(m_entryMutex);
    if (m_lockCount == 0) {
        if (!m_fileLocker)
            m_fileLocker = std::make_unique<FileLocker>(entry::Files::lockFilePath(id()));
        bool locked = m_fileLocker->try_lock();
        if (!locked && lockFolderIsReadOnly()) {
            // No process can make the lock file, nor change the entry's files beside it: the
            // entry is read as it is, and what would be stored fails and is said so.
            LOG_INFO(lcEntry, "The folder of {} cannot be written, taken for reading only", id());
            m_lockedWithoutFile = true;
            locked = true;
        }
        if (!locked) {
            // Still under the mutex: a receiver linked directly must not lock this entry.
            Q_EMIT lockContested(id());
            locked = m_fileLocker->try_lock_for(std::chrono::milliseconds(g_firstWait.load()));
        }
        if (!locked) {
            LOG_WARNING(lcEntry, "Failed to acquire lock in 1 sec, is 'sync' process hogging it?");
            if (!m_fileLocker->try_lock_for(std::chrono::milliseconds(g_secondWait.load()))) {
                LOG_WARNING(lcEntry, "Failed to acquire lock for {} error {}", id(),
                            static_cast<int>(m_fileLocker->error()));
                return false;
            }
            LOG_INFO(lcEntry, "Successfully acquired lock for {}", id());
        }
        LOG_DEBUG(lcEntry, "Entry::locked {} {}", visibleName(), id());
    }
    ++m_lockCount;
    return true;
}

bool Entry::unlock()
{
    std::unique_lock guard(m_entryMutex);
    if (m_lockCount <= 0) {
        LOG_CRITICAL(lcEntry, "Unbalanced lock / unlock: {}", m_lockCount.load());
        return false;
    }
    if (m_lockCount > 1) {
        --m_lockCount;
        return true;
    }
    if (m_changed.exchange(false)) {
        // The level is still held, so the lock file stays taken while the store runs here;
        // on another thread the lock file goes first and the store follows on the entry's.
        guard.unlock();
        if (onOwnThread())
            storeChangesAndUpload();
        else
            askForStoreAndUpload();
        guard.lock();
        if (m_lockCount <= 0) {
            LOG_CRITICAL(lcEntry, "Unbalanced lock / unlock: {}", m_lockCount.load());
            return false;
        }
    }
    if (--m_lockCount == 0) {
        if (m_lockedWithoutFile) {
            m_lockedWithoutFile = false;
        } else {
            m_fileLocker->unlock();
            // Made again at the next lock: every entry that a load or a sync locked once kept
            // its lock object and its file's name for as long as it lived.
            m_fileLocker.reset();
        }
        LOG_DEBUG(lcEntry, "Entry::unlocked {} id: {}", visibleName(), id());
    }
    return true;
}

bool Entry::ownsLock()
{
    std::lock_guard guard(m_entryMutex);
    return m_fileLocker && m_fileLocker->ownsLock();
}

bool Entry::hasDirtyMarker() const
{
    return FileSystem::instance().exists(m_files.dirtyPath());
}

bool Entry::isLockedAndClean()
{
    return ownsLock() && !hasDirtyMarker();
}

bool Entry::runIfLocked(const std::function<void()> &callable)
{
    std::lock_guard guard(m_entryMutex);
    if (m_lockCount <= 0)
        return false;
    callable();
    return true;
}
