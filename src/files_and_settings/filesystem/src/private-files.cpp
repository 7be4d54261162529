/*
 * Narrows the modes of what the process creates, sets modes on single paths, and checks that
 * folders belong to the running user. makeCreatedFilesPrivate swaps the process mask and remembers
 * the old one; giveUsualModes works from that mask, and both it and keepCopyPrivate leave paths
 * alone until the swap has happened. The mode setters share setModes, which logs failures and
 * returns a bool. ownPrivateFolder and checkOwnedTree share whyNotOwn and return the reason as
 * text instead.
 */
#include "filesystem/private-files.h"

#include "filesystem-log.h"

#include "shared/log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace privatefiles {

namespace {

// The mask the process started with, once makeCreatedFilesPrivate has replaced it.
std::atomic<mode_t> startingMask {022};
std::atomic<bool> madePrivate {false};

// Anything that is neither a regular file nor a folder, a link included, counts as success and is
// left as it is.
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
    // The mask 07777 drops the file type but keeps the set-id and sticky bits, so a file with
    // 04600 does not pass for 0600 and is changed.
    if ((status.st_mode & 07777) == modes)
        return true;
    if (::chmod(native.constData(), modes) != 0) {
        LOG_WARNING(lcFileSystem, "cannot change the modes of '{}': {}", path,
                    std::strerror(errno));
        return false;
    }
    return true;
}

// Why the path may not be trusted as this user's own; empty when it may.
QString whyNotOwn(const QString &path, const struct stat &status)
{
    if (status.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to the user with id %2, not to this user (id %3)")
            .arg(path)
            .arg(status.st_uid)
            .arg(::geteuid());
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("%1 is a link, which is not followed").arg(path);
    // Reading by others is accepted: 0644 passes. 0664 is refused as writable by the group and
    // 0666 as writable by every user, since that wider case is looked at first.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("%1 can be written by %2 (modes %3)")
            .arg(path,
                 (status.st_mode & S_IWOTH) != 0 ? QStringLiteral("every user")
                                                 : QStringLiteral("the users of its group"))
            .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

} // namespace

void makeCreatedFilesPrivate()
{
    // A second umask call would return 077 and store it as the starting mask, and giveUsualModes
    // would then hand out 0600 instead of the usual modes.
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
    // With a starting mask of 022 a file gets 0644 and a folder 0755.
    return setModes(path, 0666 & ~mask, 0777 & ~mask);
}

bool keepCopyPrivate(const QString &path)
{
    return !madePrivate || setModes(path, 0600, 0700);
}

bool restrictFolderToOwner(const QString &path)
{
    // Unlike keepCopyPrivate this does not depend on the process mask. It changes the path alone,
    // not the entries below it.
    return setModes(path, 0600, 0700);
}

pestd::expected<void, QString> ownPrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one; isSymLink keeps such a link out of
    // this branch, so that it is refused below.
    if (!info.exists() && !info.isSymLink()) {
        // The parents get the usual modes; only the last folder is private.
        const QString parent = info.absolutePath();
        if (!QDir().mkpath(parent))
            return pestd::unexpected(QStringLiteral("cannot make the folder %1").arg(parent));
        // EEXIST means that something took the name since the look above; the checks below judge
        // whatever is there now.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return pestd::unexpected(QStringLiteral("cannot make the folder %1: %2")
                                         .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat status
    { };
    if (::lstat(native.constData(), &status) != 0)
        return pestd::unexpected(QStringLiteral("cannot read %1: %2")
                                     .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    // Modes that are too wide are no reason to refuse here, as they are in checkOwnedTree: they
    // are narrowed below.
    if (status.st_uid != ::geteuid() || S_ISLNK(status.st_mode))
        return pestd::unexpected(whyNotOwn(path, status));
    if (!S_ISDIR(status.st_mode))
        return pestd::unexpected(QStringLiteral("%1 is not a folder").arg(path));
    if ((status.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return pestd::unexpected(QStringLiteral("cannot make %1 private: %2")
                                     .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    return {};
}

pestd::expected<void, QString> checkOwnedTree(const QString &path)
{
    const auto check = [](const QString &entry) -> QString {
        struct stat status
        { };
        if (::lstat(QFile::encodeName(entry).constData(), &status) != 0)
            return QStringLiteral("cannot read %1: %2")
                .arg(entry, QString::fromLocal8Bit(std::strerror(errno)));
        return whyNotOwn(entry, status);
    };
    // The iterator yields only what lies below the path, so the path itself is checked first. The
    // first entry refused ends the walk.
    if (const QString why = check(path); !why.isEmpty())
        return pestd::unexpected(why);
    // Subdirectories are entered, links are not: a link is refused as the entry it is.
    QDirIterator entries(path,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        if (const QString why = check(entries.next()); !why.isEmpty())
            return pestd::unexpected(why);
    }
    return {};
}

} // namespace privatefiles
