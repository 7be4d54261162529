#pragma once

// File names as the file system holds them: bytes. Qt reads a name as UTF-8, and the bytes of
// a name that are not UTF-8 (a Latin-1 "Café" from an older system or an archive) become
// U+FFFD in a QString, which then names no file. A file URL keeps those bytes percent-encoded,
// so such a name goes from hand to hand as a URL and is opened by its bytes at the end.

#include "filesystem/native-handle.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace nativepath {

// Whether the QString of the bytes (QFile::decodeName) names the same file.
bool namedByString(const QByteArray &path);

// The local file URL of an absolute path's bytes. A path that a QString names gives the URL
// QUrl::fromLocalFile gives.
QUrl fileUrl(const QByteArray &path);

// The bytes of the path a local file URL names; empty for a URL that is not local.
QByteArray pathBytes(const QUrl &url);

// The current folder as the file system names it; empty when it can't be had.
QByteArray currentFolder();

// An absolute path made of the bytes, relative ones from `folder`, with "." and ".." parts and
// doubled slashes taken out as QDir::cleanPath does; every other byte stays as it was.
QByteArray absoluteCleanPath(const QByteArray &path, const QByteArray &folder);

} // namespace nativepath

// The file a local URL names, reachable through a QString path while this lives: the URL's
// own path when a QString names it, otherwise the file opened by its bytes and named through
// its descriptor in /proc/self/fd, which opens the same file again, wherever it was moved.
class LocalFileReach
{
public:
    explicit LocalFileReach(const QUrl &url);

    // Empty when the file had to be opened and could not be.
    QString path() const { return m_path; }
    // Why it could not: the name leads nowhere, or to no regular file.
    bool missing() const { return m_missing; }
    bool notRegularFile() const { return m_notRegularFile; }

private:
    NativeHandle m_handle;
    QString m_path;
    bool m_missing = false;
    bool m_notRegularFile = false;
};
