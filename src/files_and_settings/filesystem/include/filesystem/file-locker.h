#pragma once

// Lock files: the lock on library files between processes and between lock objects of one
// process. A lock object is not re-entrant; callers that nest keep a count on top.

#include <QByteArray>
#include <QLockFile>
#include <QString>

#include <chrono>
#include <memory>

// The lock object that FileSystem::createLockFile hands out.
class FileLockerImpl
{
public:
    virtual ~FileLockerImpl() = default;
    // Waits as long as another holder keeps the file.
    virtual bool lock() = 0;
    // Waits at most the timeout; 0 tries once.
    virtual bool tryLock(std::chrono::milliseconds timeout) = 0;
    // Deletes the lock file if this object holds it; else does nothing.
    virtual void unlock() = 0;
    // True only while this very object holds the lock.
    virtual bool isLocked() const = 0;
    // The result of the last attempt.
    virtual QLockFile::LockError error() const = 0;
};

// A lock file held through flock(2) on an open descriptor of it. The kernel drops the lock
// when the holder's last descriptor closes, so a holder that died leaves no lock behind
// (its file is simply taken over), and a holder that lives keeps its lock however long it
// takes. flock rather than fcntl record locks: it locks per open file, so two objects of
// one process exclude each other as two processes do, and a whole-file lock is all that is
// needed. A process that forks without exec shares its held descriptors with the child.
class LockFileImpl : public FileLockerImpl
{
public:
    explicit LockFileImpl(const QString &path);
    ~LockFileImpl() override;

    LockFileImpl(const LockFileImpl &) = delete;
    LockFileImpl &operator=(const LockFileImpl &) = delete;

    bool lock() override;
    bool tryLock(std::chrono::milliseconds timeout) override;
    void unlock() override;
    bool isLocked() const override;
    QLockFile::LockError error() const override;

    // Attempts that lock() makes while the file can't be created for lack of permission.
    static constexpr int MaxPermissionAttempts = 255;

protected:
    // Opens (creating if needed) the lock file; a descriptor, or -1 with errno set.
    virtual int openLockFile(const QByteArray &path);

private:
    QLockFile::LockError attempt(bool wait);

    QByteArray m_path;
    int m_descriptor = -1;
    QLockFile::LockError m_error = QLockFile::NoError;
};

// The lockable that callers hold; std::unique_lock<FileLocker> works with it.
class FileLocker
{
public:
    // Gets its lock object from FileSystem::instance(), which must exist.
    explicit FileLocker(const QString &path);
    ~FileLocker();

    FileLocker(const FileLocker &) = delete;
    FileLocker &operator=(const FileLocker &) = delete;

    bool lock();
    bool try_lock();
    bool try_lock_for(std::chrono::milliseconds timeout);
    void unlock();
    bool ownsLock() const;
    QLockFile::LockError error() const;

private:
    std::unique_ptr<FileLockerImpl> m_lock;
};
