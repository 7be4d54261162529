#include "filesystem/native-path.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nativepath {

bool namedByString(const QByteArray &path)
{
    return QFile::encodeName(QFile::decodeName(path)) == path;
}

QUrl fileUrl(const QByteArray &path)
{
    if (namedByString(path))
        return QUrl::fromLocalFile(QFile::decodeName(path));
    return QUrl::fromEncoded(QByteArrayLiteral("file://") + path.toPercentEncoding("/"),
                             QUrl::StrictMode);
}

QByteArray pathBytes(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    // A host is a share's name, which only toLocalFile puts before the path.
    if (!url.host().isEmpty())
        return QFile::encodeName(url.toLocalFile());
    // The fully encoded path keeps every byte that is not UTF-8 as it came.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

QByteArray currentFolder()
{
    std::vector<char> buffer(PATH_MAX);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > 16 * PATH_MAX)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return QByteArray(buffer.data());
}

QByteArray absoluteCleanPath(const QByteArray &path, const QByteArray &folder)
{
    // Without a folder a relative path stays relative: it names no file of the root.
    const QByteArray absolute
        = path.startsWith('/') || folder.isEmpty() ? path : folder + '/' + path;
    // Latin-1 maps each byte to one character and back: the cleaning, which looks at "/" and
    // "." alone, leaves the other bytes as they were.
    return QDir::cleanPath(QString::fromLatin1(absolute)).toLatin1();
}

} // namespace nativepath

LocalFileReach::LocalFileReach(const QUrl &url)
{
    const QByteArray bytes = nativepath::pathBytes(url);
    if (bytes.isEmpty() || nativepath::namedByString(bytes)) {
        m_path = url.toLocalFile();
        return;
    }
    // Looked at before it is opened: opening a pipe waits for a writer, a device may act.
    struct stat status = {};
    if (::stat(bytes.constData(), &status) != 0) {
        m_missing = true;
        return;
    }
    m_notRegularFile = !S_ISREG(status.st_mode);
    if (m_notRegularFile)
        return;
    m_handle
        = NativeHandle(::open(bytes.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!m_handle) {
        m_missing = true;
        return;
    }
    // Replaced by something else in between.
    if (::fstat(m_handle.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        m_handle.close();
        m_notRegularFile = true;
        return;
    }
    m_path = QStringLiteral("/proc/self/fd/%1").arg(m_handle.get());
}
