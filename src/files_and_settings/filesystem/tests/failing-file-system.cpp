/*
 * Puts chosen failures in front of the real file-system service. Every overridden operation but
 * openFile first asks shouldFail, which counts the call and matches the path against the
 * registered suffixes and parts; the base class is reached only when nothing matches. openFile is
 * steered by the stored file faults instead and isn't counted.
 */
#include "failing-file-system.h"

#include <cerrno>

namespace fstest {

bool FaultyFile::open(File::OpenMode mode)
{
    // Decided before the real open, so an open for writing that is meant to fail doesn't truncate
    // the file.
    return !m_faults.openFails && File::open(mode);
}

qint64 FaultyFile::write(std::span<const char> data)
{
    // The result is that of the shortened write: of 5 bytes given, 2 are passed on, and of a
    // single byte none.
    return File::write(m_faults.shortWrite ? data.first(data.size() / 2) : data);
}

bool FaultyFile::flush()
{
    // The real flush runs first, so the data goes out even when a failure is reported.
    return File::flush() && !m_faults.flushFails;
}

qint64 FaultyFile::read(char *data, qint64 maxSize)
{
    if (m_faults.readFails)
        return -1;
    const qint64 count = File::read(data, maxSize);
    // With a count of 0 or less there is no byte to change. XOR with a non-zero value is sure to
    // alter the byte, and the count stays the true one.
    if (m_faults.corruptRead && count > 0)
        data[0] = static_cast<char>(data[0] ^ 0x55);
    return count;
}

int UncreatableLockFile::openLockFile(const QByteArray &)
{
    // The counter belongs to the FailingFileSystem that made this object, which must therefore
    // outlive it.
    ++*m_attempts;
    errno = EACCES;
    return -1;
}

void FailingFileSystem::fail(Operation operation, const QString &pathSuffix)
{
    const std::lock_guard lock(m_mutex);
    m_failing[operation].insert(pathSuffix);
}

void FailingFileSystem::setFileFaults(FileFaults faults, const QString &pathSuffix)
{
    // Only one matching rule is in force at a time, so setting one drops the other. An empty
    // suffix matches every path.
    m_fileFaults = faults;
    m_fileFaultSuffix = pathSuffix;
    m_fileFaultPart.reset();
}

void FailingFileSystem::setFileFaultsContaining(FileFaults faults, const QString &part)
{
    m_fileFaults = faults;
    m_fileFaultSuffix.reset();
    m_fileFaultPart = part;
}

int FailingFileSystem::calls(Operation operation) const
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_calls.find(operation);
    return it == m_calls.end() ? 0 : it->second;
}

bool FailingFileSystem::shouldFail(Operation operation, const QString &path)
{
    const std::lock_guard lock(m_mutex);
    // Counted before any matching, so calls that are made to fail count too.
    ++m_calls[operation];
    if (const auto parts = m_failingParts.find(operation); parts != m_failingParts.end()) {
        for (const QString &part : parts->second) {
            if (path.contains(part))
                return true;
        }
    }
    const auto it = m_failing.find(operation);
    if (it == m_failing.end())
        return false;
    for (const QString &suffix : it->second) {
        if (path.endsWith(suffix))
            return true;
    }
    return false;
}

bool FailingFileSystem::rename(const QString &from, const QString &to)
{
    // Matched against the source path; the target plays no part.
    return !shouldFail(Operation::Rename, from) && FileSystem::rename(from, to);
}

bool FailingFileSystem::replace(const QString &fromPath, const QString &toPath)
{
    return !shouldFail(Operation::Replace, fromPath) && FileSystem::replace(fromPath, toPath);
}

bool FailingFileSystem::sync(const QString &path, SyncScope scope)
{
    return !shouldFail(Operation::Sync, path) && FileSystem::sync(path, scope);
}

bool FailingFileSystem::writeFile(const QString &path, const QByteArray &data)
{
    return !shouldFail(Operation::WriteFile, path) && FileSystem::writeFile(path, data);
}

bool FailingFileSystem::remove(const QString &path)
{
    return !shouldFail(Operation::Remove, path) && FileSystem::remove(path);
}

std::unique_ptr<File> FailingFileSystem::openFile(const QString &path)
{
    if ((m_fileFaultSuffix && path.endsWith(*m_fileFaultSuffix))
        || (m_fileFaultPart && path.contains(*m_fileFaultPart)))
        return std::make_unique<FaultyFile>(path, m_fileFaults);
    return FileSystem::openFile(path);
}

std::optional<qint64> FailingFileSystem::availableSpace(const QString &path)
{
    if (shouldFail(Operation::AvailableSpace, path))
        return std::nullopt;
    {
        // shouldFail locks the same non-recursive mutex, so it has to return before this lock is
        // taken.
        const std::lock_guard lock(m_mutex);
        if (m_availableSpace)
            return m_availableSpace;
    }
    return FileSystem::availableSpace(path);
}

std::unique_ptr<FileLockerImpl> FailingFileSystem::createLockFile(const QString &path)
{
    // Asked first: when it matches, CreateLockFile isn't counted for this call.
    if (shouldFail(Operation::NullLockFile, path))
        return nullptr;
    if (shouldFail(Operation::CreateLockFile, path))
        return std::make_unique<UncreatableLockFile>(path, &m_lockAttempts);
    return FileSystem::createLockFile(path);
}

bool FailingFileSystem::fileOrDirectoryCopy(const QString &from, const QString &to)
{
    return !shouldFail(Operation::FileOrDirectoryCopy, from)
        && FileSystem::fileOrDirectoryCopy(from, to);
}

} // namespace fstest
