#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace lctest {

// The permission bits of a file, 0 when it can't be read.
inline unsigned fileMode(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

} // namespace lctest
