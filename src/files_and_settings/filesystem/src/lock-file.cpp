#include "filesystem/file-locker.h"

#include "filesystem/file-system.h"

#include "pestd/assert.h"
#include "shared/formatters.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// Whether the descriptor's file is still the one at the path. A holder removes the file
// before it lets go, so a waiter that then wins the lock may hold a file nobody can find;
// it must start over, or two objects would each believe they hold the path.
enum class Identity { Same, Gone, Unknown };

Identity lockFileIdentity(int descriptor, const QByteArray &path)
{
    struct stat held = {};
    struct stat named = {};
    if (::fstat(descriptor, &held) != 0)
        return Identity::Unknown;
    if (::stat(path.constData(), &named) != 0)
        return errno == ENOENT ? Identity::Gone : Identity::Unknown;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino ? Identity::Same
                                                                      : Identity::Gone;
}

// Only for people looking at a lock file; nobody reads it back.
void writeHolderRecord(int descriptor)
{
    const QByteArray record = QByteArray::number(::getpid()) + '\n'
        + QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8()
        + '\n';
    // Cut to the record after writing it rather than emptied before: a file emptied and
    // written again has its blocks allocated at its close (the file system's guard for files
    // replaced that way), and the holder removes the file then, so every lock paid a block
    // allocated and freed, which on a disk that discards freed blocks is a wait on the disk.
    if (::pwrite(descriptor, record.constData(), static_cast<size_t>(record.size()), 0)
        == record.size())
        (void)::ftruncate(descriptor, static_cast<off_t>(record.size()));
}

} // namespace

LockFileImpl::LockFileImpl(const QString &path) : m_path(QFile::encodeName(path)) { }

LockFileImpl::~LockFileImpl()
{
    unlock();
}

int LockFileImpl::openLockFile(const QByteArray &path)
{
    // O_NOFOLLOW: a link planted at the lock path must not make us truncate its target.
    return ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
}

QLockFile::LockError LockFileImpl::attempt(bool wait)
{
    bool remade = false;
    for (;;) {
        const int descriptor = openLockFile(m_path);
        if (descriptor < 0) {
            const int error = errno;
            // The lock folder is made once for the process; one removed since (a cleanup of
            // the data folder under a running program) is made again here, once an attempt.
            if (error == ENOENT && !std::exchange(remade, true)
                && FileSystem::remakeLockFolder(QFileInfo(QFile::decodeName(m_path)).path()))
                continue;
            return error == EACCES || error == EPERM || error == EROFS ? QLockFile::PermissionError
                                                                       : QLockFile::UnknownError;
        }
        int result;
        do {
            result = ::flock(descriptor, LOCK_EX | (wait ? 0 : LOCK_NB));
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            const int error = errno;
            ::close(descriptor);
            return error == EWOULDBLOCK ? QLockFile::LockFailedError : QLockFile::UnknownError;
        }
        switch (lockFileIdentity(descriptor, m_path)) {
        case Identity::Same:
            writeHolderRecord(descriptor);
            m_descriptor = descriptor;
            return QLockFile::NoError;
        case Identity::Gone:
            ::close(descriptor);
            continue;
        case Identity::Unknown:
            ::close(descriptor);
            return QLockFile::UnknownError;
        }
    }
}

bool LockFileImpl::lock()
{
    PESTD_ASSERT(m_descriptor < 0, "lock file {} is already held by this object", m_path);
    // Creation refused for lack of permission can be passing (a folder whose rights are
    // being set up, a lock file being replaced): it alone is retried, for a while.
    for (int failures = 0;;) {
        m_error = attempt(true);
        if (m_error == QLockFile::NoError)
            return true;
        if (m_error != QLockFile::PermissionError)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (++failures >= MaxPermissionAttempts)
            return false;
    }
}

bool LockFileImpl::tryLock(std::chrono::milliseconds timeout)
{
    PESTD_ASSERT(m_descriptor < 0, "lock file {} is already held by this object", m_path);
    using Clock = std::chrono::steady_clock;
    const bool forever = timeout < std::chrono::milliseconds(0);
    const Clock::time_point deadline = Clock::now() + timeout;
    // flock has no timed wait: poll, quickly at first so that short waits stay short.
    std::chrono::milliseconds pause(1);
    for (;;) {
        m_error = attempt(false);
        if (m_error != QLockFile::LockFailedError)
            return m_error == QLockFile::NoError;
        const Clock::time_point now = Clock::now();
        if (!forever && now >= deadline)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        std::this_thread::sleep_for(forever ? pause
                                            : std::min(pause, left + std::chrono::milliseconds(1)));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

void LockFileImpl::unlock()
{
    if (m_descriptor < 0)
        return;
    // Removed while still held (see lockFileIdentity), and only if it is still ours.
    if (lockFileIdentity(m_descriptor, m_path) == Identity::Same)
        ::unlink(m_path.constData());
    ::close(m_descriptor);
    m_descriptor = -1;
    m_error = QLockFile::NoError;
}

bool LockFileImpl::isLocked() const
{
    return m_descriptor >= 0;
}

QLockFile::LockError LockFileImpl::error() const
{
    return m_error;
}
