#pragma once

// The files of a library folder that sync carries, read whole, for tests that hold two
// devices' libraries or one library before and after against each other: everything but what
// each device keeps for itself (README, "Two devices on one machine").

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <map>

namespace qztest {

// Relative to the library folder: the sync engine's state and the folders set aside (names
// that begin with a dot), the lock files, each document's thumbnails, local state and EPUB
// index, the markers of this device's sync, conflict copies, deleted resources and transfer
// leftovers, and in a document's folder whatever is not a page file or JSON file.
inline bool isDeviceLocalLibraryFile(const QString &relative)
{
    if (relative.startsWith(u'.') || relative.endsWith(u".lock") || relative.endsWith(u".remote")
        || relative.endsWith(u".deleted"))
        return true;
    const QString top = relative.section(u'/', 0, 0);
    for (const char *suffix :
         {".thumbnails", ".local", ".epubindex", ".dirty", ".failure", ".cloudarchive",
          ".tombstone", ".downloading", ".uploading", ".error", ".zip"}) {
        if (top.endsWith(QLatin1String(suffix)))
            return true;
    }
    const QStringList parts = relative.split(u'/');
    return parts.size() == 2 && !parts[1].endsWith(u".qz") && !parts[1].endsWith(u".json");
}

// Relative path to bytes.
inline std::map<QString, QByteArray> syncedLibraryFiles(const QString &root)
{
    std::map<QString, QByteArray> files;
    const QDir base(root);
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = base.relativeFilePath(it.next());
        if (isDeviceLocalLibraryFile(relative))
            continue;
        QFile file(it.filePath());
        if (file.open(QIODevice::ReadOnly))
            files[relative] = file.readAll();
    }
    return files;
}

} // namespace qztest
