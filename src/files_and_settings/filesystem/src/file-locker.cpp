/*
 * Puts one lock object, created by the FileSystem instance at construction, behind the method
 * names that std::unique_lock calls. A FileSystem must therefore exist before a locker is built.
 */
#include "filesystem/file-locker.h"

#include "filesystem/file-system.h"

FileLocker::FileLocker(const QString &path) : m_lock(FileSystem::instance().createLockFile(path))
{
    PESTD_ASSERT(m_lock);
}

FileLocker::~FileLocker() = default;

bool FileLocker::lock()
{
    PESTD_ASSERT(m_lock);
    return m_lock->lock();
}

bool FileLocker::try_lock()
{
    PESTD_ASSERT(m_lock);
    // Zero means one attempt without waiting; LockFileImpl would take a negative timeout as
    // waiting forever.
    return m_lock->tryLock(std::chrono::milliseconds(0));
}

bool FileLocker::try_lock_for(std::chrono::milliseconds timeout)
{
    PESTD_ASSERT(m_lock);
    return m_lock->tryLock(timeout);
}

void FileLocker::unlock()
{
    PESTD_ASSERT(m_lock);
    m_lock->unlock();
}

bool FileLocker::ownsLock() const
{
    PESTD_ASSERT(m_lock);
    return m_lock->isLocked();
}

QLockFile::LockError FileLocker::error() const
{
    PESTD_ASSERT(m_lock);
    return m_lock->error();
}
