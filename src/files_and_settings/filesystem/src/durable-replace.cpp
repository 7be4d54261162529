// Moving a file over another, flushing files to stable storage, and the one replace of a file
// by new contents built on both.

#include "filesystem/file-system.h"

#include "filesystem-log.h"

#include "pestd/assert.h"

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

pefs::ReplaceResult FileSystem::durableReplace(const QString &path, const QByteArray &data,
                                               const pefs::ReplaceOptions &options)
{
    const QString temporary = path + options.temporarySuffix;
    if (!writeFile(temporary, data)) {
        LOG_WARNING(lcFileSystem, "Failed to write file to path {}, skipping rename", temporary);
        return failReplace(temporary, options, pefs::ReplaceResult::WriteFailed);
    }
    return finishReplace(temporary, path, options, &data);
}

pefs::ReplaceResult FileSystem::durableReplace(const QString &path,
                                               const pefs::ReplaceWriter &write,
                                               const pefs::ReplaceOptions &options)
{
    PESTD_ASSERT(!options.readBack || options.readsBack,
                 "a writer's file is read back by the format's own reader");
    const QString temporary = path + options.temporarySuffix;
    bool written = false;
    {
        const std::unique_ptr<File> file = openFile(temporary);
        if (file->open(File::Write)) {
            written = write(*file);
            // Closing flushes too, but loses the result: a full disk would pass for success.
            written = written && file->flush();
            written = file->close() && written;
        }
    }
    if (!written) {
        LOG_WARNING(lcFileSystem, "Failed to write file to path {}, skipping rename", temporary);
        return failReplace(temporary, options, pefs::ReplaceResult::WriteFailed);
    }
    return finishReplace(temporary, path, options, nullptr);
}

pefs::ReplaceResult FileSystem::durableMoveIn(const QString &temporary, const QString &path,
                                              const pefs::ReplaceOptions &options)
{
    PESTD_ASSERT(!options.readBack || options.readsBack,
                 "a file written elsewhere is read back by the format's own reader");
    if (!isFile(temporary)) {
        LOG_WARNING(lcFileSystem, "No file at temporary path {} to move in place", temporary);
        return pefs::ReplaceResult::WriteFailed;
    }
    return finishReplace(temporary, path, options, nullptr);
}

pefs::ReplaceResult FileSystem::finishReplace(const QString &temporary, const QString &path,
                                              const pefs::ReplaceOptions &options,
                                              const QByteArray *written)
{
    using Result = pefs::ReplaceResult;
    // Before the rename, or a crash could leave the new name over contents not yet on disk.
    // The temporary name itself need not last: only the rename's entry must.
    if (options.flushContents && !sync(temporary, SyncScope::Contents)) {
        LOG_WARNING(lcFileSystem, "Failed to sync temporary path:{}", temporary);
        return failReplace(temporary, options, Result::FlushFailed);
    }
    if (options.readBack) {
        const bool same = options.readsBack ? options.readsBack(temporary)
                                            : readFile(temporary, written->size() + 1) == *written;
        if (!same) {
            LOG_WARNING(lcFileSystem, "Failed to verify content of temporary file: {}", temporary);
            return failReplace(temporary, options, Result::ReadBackDiffers);
        }
    }
    const QString backup = path + QStringLiteral(".backup");
    if (options.keepBackup) {
        // Plain renames: with the old file moved aside, nothing may take the target's name
        // in between unnoticed.
        if (exists(backup) && !remove(backup))
            LOG_WARNING(lcFileSystem, "Failed to remove the earlier backup {}", backup);
        if (exists(path) && !rename(path, backup)) {
            LOG_WARNING(lcFileSystem, "Failed to move {} aside to {}", path, backup);
            return failReplace(temporary, options, Result::RenameFailed);
        }
        if (!rename(temporary, path)) {
            LOG_WARNING(lcFileSystem, "Failed to move temporary file in place: {}->{}", temporary,
                        path);
            if (exists(backup) && !exists(path))
                (void)rename(backup, path);
            // With neither back in place, the temporary file is the newest whole copy that a
            // reader's fallback finds.
            if (!exists(path))
                return Result::RenameFailed;
            return failReplace(temporary, options, Result::RenameFailed);
        }
    } else if (!replace(temporary, path)) {
        LOG_WARNING(lcFileSystem, "Failed to move temporary file in place: {}->{}", temporary,
                    path);
        return failReplace(temporary, options, Result::RenameFailed);
    }
    // The contents under the new name were flushed before the move; what remains is the
    // folder entry that the rename changed. Until it is on disk a power loss may bring back
    // the old names, so the backup stays when it fails.
    if (options.flushFolder && !sync(path, SyncScope::FolderEntry)) {
        LOG_WARNING(lcFileSystem, "Failed to sync final path:{}", path);
        return Result::FolderFlushFailed;
    }
    if (options.keepBackup && exists(backup) && !remove(backup))
        LOG_WARNING(lcFileSystem, "Failed to remove the backup {}", backup);
    return Result::Replaced;
}

pefs::ReplaceResult FileSystem::failReplace(const QString &temporary,
                                            const pefs::ReplaceOptions &options,
                                            pefs::ReplaceResult result)
{
    using Leftover = pefs::ReplaceOptions::Leftover;
    // A write that failed (a full disk, most often) leaves a file with part of the contents or
    // none: no copy that a reader may take, and on a full disk one that no later write of the
    // same size finds room to overwrite.
    const bool drop = result == pefs::ReplaceResult::WriteFailed
        || options.leftover == Leftover::Remove
        || (options.leftover == Leftover::RemoveRejected
            && result == pefs::ReplaceResult::ReadBackDiffers);
    if (drop && exists(temporary) && !remove(temporary))
        LOG_WARNING(lcFileSystem, "Failed to remove {}", temporary);
    return result;
}
