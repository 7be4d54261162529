#include "filesystem/private-files.h"

#include "filesystem-log.h"

#include "shared/log.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace privatefiles {

namespace {

// The mask the process started with, once makeCreatedFilesPrivate has replaced it.
std::atomic<mode_t> startingMask {022};
std::atomic<bool> madePrivate {false};

bool setModes(const QString &path, mode_t fileModes, mode_t folderModes)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status
    { };
    if (::lstat(native.constData(), &status) != 0) {
        LOG_WARNING(lcFileSystem, "cannot read the modes of '{}': {}", path, std::strerror(errno));
        return false;
    }
    mode_t modes = 0;
    if (S_ISREG(status.st_mode))
        modes = fileModes;
    else if (S_ISDIR(status.st_mode))
        modes = folderModes;
    else
        return true;
    if ((status.st_mode & 07777) == modes)
        return true;
    if (::chmod(native.constData(), modes) != 0) {
        LOG_WARNING(lcFileSystem, "cannot change the modes of '{}': {}", path,
                    std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

void makeCreatedFilesPrivate()
{
    if (madePrivate.exchange(true))
        return;
    startingMask = ::umask(077);
}

bool giveUsualModes(const QString &path)
{
    // A process that never changed its mask made the path with the usual modes already.
    if (!madePrivate)
        return true;
    const mode_t mask = startingMask;
    return setModes(path, 0666 & ~mask, 0777 & ~mask);
}

bool keepCopyPrivate(const QString &path)
{
    return !madePrivate || setModes(path, 0600, 0700);
}

bool restrictFolderToOwner(const QString &path)
{
    return setModes(path, 0600, 0700);
}

} // namespace privatefiles
