#pragma once

// A file-system service that fails chosen operations on demand, for the failure paths that
// file permissions can't reach (the tests run as root). It becomes the instance while it
// lives; everything it doesn't fail goes to the real service.

#include "filesystem/file-system.h"

#include <QString>

#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace fstest {

// Faults of the files that FailingFileSystem::openFile hands out.
struct FileFaults
{
    bool openFails = false;
    // Writes only the first half of what it is given.
    bool shortWrite = false;
    bool flushFails = false;
    bool readFails = false;
    // Reads normally, then flips the first byte read.
    bool corruptRead = false;
};

class FaultyFile : public File
{
public:
    FaultyFile(const QString &path, FileFaults faults) : File(path), m_faults(faults) { }

    bool open(File::OpenMode mode) override;
    qint64 write(std::span<const char> data) override;
    bool flush() override;
    qint64 read(char *data, qint64 maxSize) override;

private:
    FileFaults m_faults;
};

// A lock object whose file can't be created for lack of permission; counts its attempts.
class UncreatableLockFile : public LockFileImpl
{
public:
    explicit UncreatableLockFile(const QString &path, int *attempts)
        : LockFileImpl(path), m_attempts(attempts)
    { }

protected:
    int openLockFile(const QByteArray &path) override;

private:
    int *m_attempts;
};

class FailingFileSystem : public FileSystem
{
public:
    enum class Operation {
        WriteFile,
        Remove,
        Sync,
        Replace,
        Rename,
        FileOrDirectoryCopy,
        // availableSpace answers "no volume".
        AvailableSpace,
        // createLockFile hands out UncreatableLockFile objects.
        CreateLockFile,
        // createLockFile hands out nothing.
        NullLockFile,
    };

    // Fails the operation for paths that end with the suffix (every path when it is empty).
    void fail(Operation operation, const QString &pathSuffix = {});
    // Fails the operation for paths that hold the text anywhere (a download's temporary
    // file carries a random tail after its target's name).
    void failContaining(Operation operation, const QString &part)
    {
        const std::lock_guard lock(m_mutex);
        m_failingParts[operation].insert(part);
    }
    // Ends every failure of the operation.
    void heal(Operation operation)
    {
        const std::lock_guard lock(m_mutex);
        m_failing.erase(operation);
        m_failingParts.erase(operation);
    }
    // Files opened at paths that end with the suffix get these faults.
    void setFileFaults(FileFaults faults, const QString &pathSuffix = {});
    // Files opened at paths that hold the text anywhere get these faults.
    void setFileFaultsContaining(FileFaults faults, const QString &part);
    // availableSpace answers this many bytes for every path, as a volume that filled up does.
    void setAvailableSpace(std::optional<qint64> bytes)
    {
        const std::lock_guard lock(m_mutex);
        m_availableSpace = bytes;
    }

    int calls(Operation operation) const;
    int lockAttempts() const { return m_lockAttempts; }

    bool rename(const QString &from, const QString &to) override;
    bool replace(const QString &fromPath, const QString &toPath) override;
    bool sync(const QString &path, SyncScope scope = SyncScope::Both) override;
    bool writeFile(const QString &path, const QByteArray &data) override;
    bool remove(const QString &path) override;
    std::unique_ptr<File> openFile(const QString &path) override;
    std::optional<qint64> availableSpace(const QString &path) override;
    std::unique_ptr<FileLockerImpl> createLockFile(const QString &path) override;
    bool fileOrDirectoryCopy(const QString &from, const QString &to) override;

private:
    // Counts the call and says whether it must fail.
    bool shouldFail(Operation operation, const QString &path);

    // The library loads entries on several threads through one file system.
    mutable std::mutex m_mutex;
    std::map<Operation, std::set<QString>> m_failing;
    std::map<Operation, std::set<QString>> m_failingParts;
    std::map<Operation, int> m_calls;
    FileFaults m_fileFaults;
    std::optional<QString> m_fileFaultSuffix;
    std::optional<QString> m_fileFaultPart;
    std::optional<qint64> m_availableSpace;
    int m_lockAttempts = 0;
};

} // namespace fstest
