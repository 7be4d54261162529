// Moving a file over another, and flushing files to stable storage.

#include "filesystem/file-system.h"

#include "filesystem-log.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string errnoText(int error)
{
    return fmt::format("{} ({})", error, std::strerror(error));
}

// fsync of a folder makes the renames and creations inside it durable. Some file systems
// refuse fsync on folders (EINVAL); they have nothing to flush there. Returns 0 or errno.
int syncFolderOf(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    const int error = ::fsync(descriptor) == 0 || errno == EINVAL ? 0 : errno;
    ::close(descriptor);
    return error;
}

bool writeAll(int descriptor, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// rename(2) can't cross file systems: copy the source next to the target, flush it to disk,
// and rename the copy over the target, so that the target still changes in one step. The
// source goes last. Returns 0 or the errno of the step that failed.
int replaceByCopy(const QByteArray &from, const QByteArray &to)
{
    const int source = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return errno;
    struct stat status = {};
    if (::fstat(source, &status) != 0) {
        const int error = errno;
        ::close(source);
        return error;
    }
    QByteArray copyPath = to + ".XXXXXX";
    const int copy = ::mkostemp(copyPath.data(), O_CLOEXEC);
    if (copy < 0) {
        const int error = errno;
        ::close(source);
        return error;
    }
    int error = 0;
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t count = ::read(source, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 || !writeAll(copy, buffer.data(), static_cast<size_t>(count))) {
            error = errno;
            break;
        }
        if (count == 0)
            break;
    }
    ::close(source);
    if (error == 0 && ::fchmod(copy, status.st_mode & 07777) != 0)
        error = errno;
    if (error == 0 && ::fsync(copy) != 0)
        error = errno;
    if (::close(copy) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(copyPath.constData(), to.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(copyPath.constData());
        return error;
    }
    // The target is in place; a source that can't be removed is only a leftover.
    ::unlink(from.constData());
    return 0;
}

} // namespace

bool FileSystem::replace(const QString &fromPath, const QString &toPath)
{
    if (!isFile(fromPath)) {
        LOG_DEBUG(lcFileSystem, "fromPath: {} must specify a file", fromPath);
        return false;
    }
    if (isDir(toPath)) {
        LOG_WARNING(lcFileSystem, "toPath: {} cannot be a directory", toPath);
        return false;
    }
    const QByteArray from = QFile::encodeName(fromPath);
    const QByteArray to = QFile::encodeName(toPath);
    int error = ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
    if (error == EXDEV)
        error = replaceByCopy(from, to);
    if (error != 0) {
        LOG_WARNING(lcFileSystem, "Failed to replace {} with {}, error: {}", toPath, fromPath,
                    errnoText(error));
        return false;
    }
    LOG_DEBUG(lcFileSystem, "replaces {} with {}", toPath, fromPath);
    return true;
}

bool FileSystem::sync(const QString &path, SyncScope scope)
{
    if (scope != SyncScope::FolderEntry) {
        const QByteArray name = QFile::encodeName(path);
        const int descriptor = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) {
            LOG_DEBUG(lcFileSystem, "sync of '{}' failed: {}", path, errnoText(errno));
            return false;
        }
        const bool synced = ::fsync(descriptor) == 0;
        const int error = errno;
        ::close(descriptor);
        if (!synced) {
            LOG_DEBUG(lcFileSystem, "sync of '{}' failed: {}", path, errnoText(error));
            return false;
        }
    }
    if (scope == SyncScope::Contents)
        return true;
    // A file just renamed into place is only durable once its folder entry is.
    if (const int folderError = syncFolderOf(path); folderError != 0) {
        LOG_DEBUG(lcFileSystem, "sync of the folder of '{}' failed: {}", path,
                  errnoText(folderError));
        return false;
    }
    return true;
}
