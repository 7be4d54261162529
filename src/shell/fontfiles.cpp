#include "fontfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <cstring>

namespace {

bool holds(const QString &path, QByteArrayView data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != data.size())
        return false;
    if (data.isEmpty())
        return true;
    // Mapped, the comparison reads the pages the previous start left in memory.
    const uchar *mapped = file.map(0, data.size());
    if (mapped)
        return std::memcmp(mapped, data.data(), size_t(data.size())) == 0;
    return file.readAll() == data;
}

} // namespace

bool keepFontFile(const QString &path, QByteArrayView data)
{
    if (holds(path, data))
        return true;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    // Written beside it and renamed over it; without a flush to disk, as a file that a crash
    // leaves wrong is written again by the next start.
    QTemporaryFile file(folder + QStringLiteral("/.font-XXXXXX"));
    if (!file.open() || file.write(data.data(), data.size()) != data.size() || !file.flush())
        return false;
    file.close();
    // rename(2) replaces the file in one step, where Qt's rename would not replace it.
    if (::rename(QFile::encodeName(file.fileName()).constData(),
                 QFile::encodeName(path).constData())
        != 0)
        return false;
    file.setAutoRemove(false);
    return true;
}
