#pragma once

// A file system of a road test's own, mounted over a folder of a home in a mount namespace of
// the test process that the program inherits and that ends with the test: its size, and
// whether it takes writes, change at the test's word. And the message bar's look.

#include <QDir>
#include <QFile>
#include <QString>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <string>

// Last: it brings Xlib's macros.
#include "road-steps.h"

namespace windowtest {

// A small file system of its own under the library's folder: its size, and whether it takes
// writes, change at the test's word.
class LibraryVolume
{
public:
    explicit LibraryVolume(const QString &folder) : m_folder(folder)
    {
        // The mounts are this process's and its children's alone, and go with it.
        if (::unshare(CLONE_NEWNS) != 0
            || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            m_error = std::strerror(errno);
            return;
        }
        QDir().mkpath(folder);
        if (!mountWith(QStringLiteral("size=1g"), 0))
            return;
        m_mounted = true;
    }
    ~LibraryVolume()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    bool isReady() const { return m_mounted; }
    std::string error() const { return m_error; }

    bool resize(const QString &size)
    {
        return mountWith(QStringLiteral("size=") + size, MS_REMOUNT);
    }
    bool setReadOnly(bool readOnly)
    {
        return mountWith(QStringLiteral("size=1g"), MS_REMOUNT | (readOnly ? MS_RDONLY : 0));
    }
    // Shrinks the volume to what it holds and fills the rest: no write of a byte succeeds.
    bool fill()
    {
        struct statvfs stats
        { };
        if (::statvfs(QFile::encodeName(m_folder).constData(), &stats) != 0)
            return false;
        const qint64 usedKiB = qint64(stats.f_blocks - stats.f_bfree) * stats.f_frsize / 1024;
        if (!resize(QString::number(usedKiB + 64) + QLatin1Char('k')))
            return false;
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) { }
        filler.close();
        return freeBytes() == 0;
    }
    bool makeRoom() { return QFile::remove(fillerPath()) && resize(QStringLiteral("1g")); }
    qint64 freeBytes() const
    {
        struct statvfs stats
        { };
        if (::statvfs(QFile::encodeName(m_folder).constData(), &stats) != 0)
            return -1;
        return qint64(stats.f_bavail) * stats.f_frsize;
    }

private:
    QString fillerPath() const { return m_folder + QStringLiteral("/.filler"); }
    bool mountWith(const QString &options, unsigned long flags)
    {
        if (::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", flags,
                    options.toLatin1().constData())
            != 0) {
            m_error = std::strerror(errno);
            return false;
        }
        return true;
    }

    QString m_folder;
    bool m_mounted = false;
    std::string m_error;
};

// The message bar once it shows, against the committed picture `name`: compared at once, as
// the bar goes by itself after a few seconds.
inline ReferenceComparison shownNotification(RoadSession &road, const char *name)
{
    const QImage reference = roadReference(name);
    const auto barShown
        = [](const QImage &window) { return qGray(window.pixel(kRoadNotificationBar)) < 128; };
    QImage shown = waitUntilShown(road.window, barShown, 20000);
    if (!reference.isNull()) {
        (void)windowtest::waitFor(
            [&] {
                shown = grabWindow(road.window);
                return differingShare(shown.copy(kRoadNotificationBand), reference) < 0.01;
            },
            3000);
    }
    return compareWithReference(shown.copy(kRoadNotificationBand), QString::fromLatin1(name));
}

} // namespace windowtest
