/*
 * Reads the PEM file that the settings name and derives a stamp by which a change of it can be
 * noticed. Both functions take the path from the settings on each call and keep no state, so
 * comparing stamps and loading again is up to the caller.
 */
#include "ca-bundle.h"

#include "http-log.h"

#include "filesystem/read-up-to.h"
#include "settings/settings.h"

#include <QFile>

#include <sys/stat.h>

namespace http::detail {

namespace {

// A bundle of every public authority is a few hundred KiB.
constexpr qint64 kMaxCaBundleSize = 10 * 1024 * 1024;

} // namespace

QByteArray loadConfiguredCaBundle()
{
    const QString path = pefm::libs::settings::readCaBundlePath();
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_WARNING(lcHttpBackend, "Cannot read the CA bundle {}: {}", path, file.errorString());
        return {};
    }
    // Exactly 10485760 bytes still passes. The size is a snapshot, so the read below is given the
    // same limit.
    if (file.size() > kMaxCaBundleSize) {
        LOG_WARNING(lcHttpBackend, "CA bundle {} is larger than {} bytes", path, kMaxCaBundleSize);
        return {};
    }
    QByteArray bundle = pefs::readUpTo(file, kMaxCaBundleSize);
    LOG_INFO(lcHttpBackend, "Trusting the certificate authorities of {}", path);
    return bundle;
}

QByteArray configuredCaBundleStamp()
{
    const QString path = pefm::libs::settings::readCaBundlePath();
    if (path.isEmpty())
        return {};
    QByteArray stamp = QFile::encodeName(path);
    struct stat status
    { };
    // With the file missing the stamp is the bare path, so its later appearance changes the stamp
    // too.
    if (::stat(stamp.constData(), &status) != 0)
        return stamp;
    return stamp + ' ' + QByteArray::number(qint64(status.st_size)) + ' '
        + QByteArray::number(qint64(status.st_ctim.tv_sec)) + '.'
        + QByteArray::number(qint64(status.st_ctim.tv_nsec)) + ' '
        + QByteArray::number(quint64(status.st_ino));
}

} // namespace http::detail
