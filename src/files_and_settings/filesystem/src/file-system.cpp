/*
 * Answers questions about paths and changes files through Qt, going to the system calls where Qt's
 * answer is too coarse or too slow. The constructor registers the object in s_instance and the
 * destructor clears it, so code that uses the instance must run between the two. Most queries
 * build a fresh QFileInfo and keep no state; what is shared between threads is the remembered lock
 * folder, guarded by a mutex. Failures come back as false, null or empty values, and the
 * operations that change the disk also log their outcome.
 */
#include "filesystem/file-system.h"
#include "filesystem/private-files.h"

#include "filesystem-log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>
#include <QStorageInfo>

#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

const char *outcomeText(bool succeeded)
{
    return succeeded ? "succeeded" : "failed";
}

} // namespace

FileSystem::FileSystem()
{
    s_instance = this;
}

FileSystem::~FileSystem()
{
    s_instance = nullptr;
}

bool FileSystem::exists(const QString &path)
{
    return QFile::exists(path);
}

bool FileSystem::isFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

bool FileSystem::isReadable(const QString &path)
{
    return QFileInfo(path).isReadable();
}

bool FileSystem::isWritableFolder(const QString &path)
{
    // The kernel's own answer: QFileInfo reads the modes alone, which say yes to root and on
    // a volume mounted read-only.
    return ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

qint64 FileSystem::size(const QString &path)
{
    // A missing file gives 0 as an empty one does; fileInfo and stamp also tell whether the file
    // exists.
    return QFileInfo(path).size();
}

std::optional<qint64> FileSystem::availableSpace(const QString &path)
{
    const QStorageInfo storage(path);
    // No value means that the volume could not be determined, which keeps 0 free for a volume that
    // is really full.
    if (!storage.isValid())
        return std::nullopt;
    return storage.bytesAvailable();
}

bool FileSystem::isDir(const QString &path)
{
    return QFileInfo(path).isDir();
}

bool FileSystem::isSymLink(const QString &path)
{
    // With an error code the calls do not throw: a path that can't be examined counts as no link.
    // symlink_status looks at the link itself, so a dangling one is still recognised.
    std::error_code error;
    return std::filesystem::is_symlink(
        std::filesystem::symlink_status(QFileInfo(path).filesystemFilePath(), error));
}

QDateTime FileSystem::lastModified(const QString &path)
{
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

FileSystem::FileInfo FileSystem::fileInfo(const QString &path)
{
    // One QFileInfo serves all four values, so that its cached file data can be reused. The birth
    // time is invalid where the file system does not record one.
    const QFileInfo info(path);
    return FileInfo {info.fileTime(QFileDevice::FileModificationTime),
                     info.fileTime(QFileDevice::FileBirthTime), info.size(), info.exists()};
}

namespace {

// Takes the path relative to the open folder, or to the working directory when given AT_FDCWD.
// Links are followed, so the stamp describes the target. An empty path or a failed call gives a
// default Stamp. The time keeps no fraction of a millisecond: 5 s and 1,999,999 ns become 5 * 1000
// + 1 = 5001.
FileSystem::Stamp stampAt(int folder, const char *path)
{
    struct stat status = {};
    if (!*path || ::fstatat(folder, path, &status, 0) != 0)
        return {};
    // Whole milliseconds, truncated as QFileInfo truncates them.
    const qint64 modified = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    return FileSystem::Stamp {modified, qint64(status.st_size), true, S_ISREG(status.st_mode),
                              S_ISDIR(status.st_mode)};
}

} // namespace

FileSystem::Stamp FileSystem::stamp(const QString &path)
{
    return stampAt(AT_FDCWD, QFile::encodeName(path).constData());
}

// O_PATH gives a descriptor that serves only as a starting point for lookups, so the folder itself
// need not be readable. O_DIRECTORY makes the open fail for anything but a folder. After a
// failure, or for an empty path, the handle is empty and stamp() returns a default Stamp.
FileSystem::OpenFolder::OpenFolder(const QString &path)
    : m_handle(path.isEmpty() ? -1
                              : ::open(QFile::encodeName(path).constData(),
                                       O_PATH | O_DIRECTORY | O_CLOEXEC))
{ }

FileSystem::Stamp FileSystem::OpenFolder::stamp(const char *relative) const
{
    // Looking up from the held descriptor spares the kernel the walk to the folder for each name,
    // and keeps to the same folder even if it is renamed meanwhile.
    return isOpen() ? stampAt(m_handle.get(), relative) : Stamp {};
}

bool FileSystem::rename(const QString &from, const QString &to)
{
    // QFile refuses an existing target, and renames with RENAME_NOREPLACE where the file
    // system has it, so a target that appears meanwhile is not overwritten either.
    const bool renamed = QFile::rename(from, to);
    LOG_DEBUG(lcFileSystem, "rename '{}' -> '{}' {}", from, to, outcomeText(renamed));
    return renamed;
}

// An existing target is not overwritten, as QFile::copy refuses it. The modes are tightened only
// after the copy succeeded, and true needs both steps.
bool FileSystem::copy(const QString &from, const QString &to)
{
    // QFile gives the copy the source's modes: an imported file would stay open to others.
    const bool copied = QFile::copy(from, to) && privatefiles::keepCopyPrivate(to);
    LOG_DEBUG(lcFileSystem, "copy '{}' -> '{}' {}", from, to, outcomeText(copied));
    return copied;
}

// Success means that nothing is left at the path, so a path that was already missing counts as
// removed. A folder goes with all its contents; links inside it are deleted themselves and their
// targets left alone.
bool FileSystem::remove(const QString &path)
{
    // Checked before exists(), which follows links: a dangling link is refused too.
    if (isSymLink(path)) {
        LOG_WARNING(lcFileSystem, "Not removing '{}' - it is a symbolic link", path);
        return false;
    }
    if (!exists(path)) {
        LOG_DEBUG(lcFileSystem, "removal of '{}' ok, did not exist", path);
        return true;
    }
    // Asked before the removal, because the log line below still needs the kind once the path is
    // gone.
    const bool directory = isDir(path);
    const bool removed = directory ? QDir(path).removeRecursively() : QFile::remove(path);
    LOG_DEBUG(lcFileSystem, "removal of {} '{}' {}", directory ? "directory" : "file", path,
              outcomeText(removed));
    return removed;
}

// Creates missing parents too. A plain file at the path passes exists() but not isDir(), and
// mkpath then fails on it.
bool FileSystem::mkpath(const QString &path)
{
    if (exists(path) && isDir(path)) {
        LOG_DEBUG(lcFileSystem, "Directory '{}' already exists", path);
        return true;
    }
    const bool created = QDir().mkpath(path);
    LOG_DEBUG(lcFileSystem, "{} directory '{}'",
              created ? "Successfully created" : "Failed to create", path);
    return created;
}

QImage FileSystem::readImage(const QString &path)
{
    // A reader object is used because it can say why the read failed; the caller just gets a null
    // image.
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        LOG_WARNING(lcFileSystem, "Failed to read image '{}', {}", path, reader.errorString());
    else
        LOG_DEBUG(lcFileSystem, "{}x{} image read from '{}'", image.width(), image.height(), path);
    return image;
}

bool FileSystem::writeImage(const QString &path, const QImage &image)
{
    // No format is set, so the writer picks it from the suffix of the path.
    QImageWriter writer(path);
    const bool written = writer.write(image);
    if (written)
        LOG_DEBUG(lcFileSystem, "{}x{} image written to '{}'", image.width(), image.height(), path);
    else
        LOG_WARNING(lcFileSystem, "Failed to write image '{}', {}", path, writer.errorString());
    return written;
}

// The file is not opened yet: the caller does that with File::open and the mode it needs.
std::unique_ptr<File> FileSystem::openFile(const QString &path)
{
    return std::make_unique<File>(path);
}

NativeFileHandle FileSystem::openNativeHandle(const QString &path)
{
    NativeFileHandle result;
    result.handle = openForReading(path);
    // The size is filled in only for a handle that opened. A folder gives an empty handle, since
    // openForReading refuses it.
    if (result.handle)
        result.size = size(path);
    return result;
}

std::unique_ptr<FileLockerImpl> FileSystem::createLockFile(const QString &path)
{
    // Nothing is created on disk here; the lock file appears when the lock is first attempted.
    return std::make_unique<LockFileImpl>(path);
}

// Translates the class's own flags into QDir filters, so that callers don't depend on QDir. Files
// | AbsolutePaths, for example, becomes NoDotAndDotDot | Files, while AbsolutePaths has no row in
// the table and only decides how each entry is written. The entries are unsorted, so a caller that
// needs an order must sort them.
QStringList FileSystem::doEntryList(const QString &path, const QStringList &nameFilters, int flags)
{
    QDir::Filters filters = QDir::NoDotAndDotDot;
    const struct
    {
        int flag;
        QDir::Filter filter;
    } table[] = {
        {Files, QDir::Files},           {Dirs, QDir::Dirs},         {Hidden, QDir::Hidden},
        {System, QDir::System},         {Readable, QDir::Readable}, {Writable, QDir::Writable},
        {Executable, QDir::Executable},
    };
    for (const auto &row : table) {
        if (flags & row.flag)
            filters |= row.filter;
    }
    QStringList entries;
    const QFileInfoList infos = QDir(path).entryInfoList(nameFilters, filters, QDir::NoSort);
    entries.reserve(infos.size());
    for (const QFileInfo &info : infos)
        entries.append((flags & AbsolutePaths) ? info.absoluteFilePath() : info.fileName());
    return entries;
}

QString FileSystem::absolutePath(const QString &path)
{
    // The folder that holds the path, without the last name: "/a/b.txt" gives "/a".
    // absoluteFilePath keeps the name.
    return QFileInfo(path).absolutePath();
}

QString FileSystem::absoluteFilePath(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

QString FileSystem::directoryPath(const QString &path)
{
    // Stays relative if the path is: "a/b.txt" gives "a", and a bare "b.txt" gives ".".
    return QFileInfo(path).path();
}

QString FileSystem::fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

QString FileSystem::baseName(const QString &path)
{
    // Cuts at the first dot, completeBaseName at the last: "x.tar.gz" gives "x" here and "x.tar"
    // there.
    return QFileInfo(path).baseName();
}

QString FileSystem::completeBaseName(const QString &path)
{
    return QFileInfo(path).completeBaseName();
}

QString FileSystem::suffix(const QString &path)
{
    // The part after the last dot, where completeSuffix starts after the first: "gz" against
    // "tar.gz" for "x.tar.gz".
    return QFileInfo(path).suffix();
}

QString FileSystem::completeSuffix(const QString &path)
{
    return QFileInfo(path).completeSuffix();
}

QString FileSystem::canonicalFilePath(const QString &path)
{
    // Resolves links, so the path must exist: a missing file or a dangling link gives an empty
    // string.
    return QFileInfo(path).canonicalFilePath();
}

bool FileSystem::isRoot(const QString &path)
{
    return QFileInfo(path).isRoot();
}

QString FileSystem::cleanPath(const QString &path)
{
    // Works on the text alone, without looking at the disk: "a/../b//c" becomes "b/c" even if "a"
    // is a link.
    return QDir::cleanPath(path);
}

QString FileSystem::homePath()
{
    return QDir::homePath();
}

QString FileSystem::rootPath()
{
    return QDir::rootPath();
}

QString FileSystem::tempPath()
{
    return QDir::tempPath();
}

namespace {

// The lock folder last made, so that it is made once and not before every lock (a sync takes
// thousands): a lock whose file can't be made because the folder went meanwhile makes it again
// (remakeLockFolder). Guarded: locks are taken from several threads.
std::mutex g_lockFolderMutex;
// Empty until a folder has been made, and remakeLockFolder refuses as long as it is.
QString g_lockFolderMade;

bool makeLockFolder(const QString &folder)
{
    if (QDir().mkpath(folder))
        return true;
    LOG_WARNING(lcFileSystem, "cannot create the lock folder '{}'", folder);
    return false;
}

} // namespace

QString FileSystem::lockFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const std::lock_guard lock(g_lockFolderMutex);
    // Remembered only on success, so that a failed creation is tried again at the next call. The
    // path is returned either way, and the failure then shows when the lock file is opened.
    if (folder != g_lockFolderMade && makeLockFolder(folder))
        g_lockFolderMade = folder;
    return folder;
}

bool FileSystem::remakeLockFolder(const QString &folder)
{
    {
        const std::lock_guard lock(g_lockFolderMutex);
        // Only the folder handed out for locks: a lock elsewhere in a missing folder fails.
        if (g_lockFolderMade.isEmpty()
            || QDir::cleanPath(folder) != QDir::cleanPath(g_lockFolderMade))
            return false;
    }
    // Runs after the mutex is released. Threads that arrive here together do no harm, as mkpath
    // accepts a folder that already exists.
    return makeLockFolder(folder);
}
