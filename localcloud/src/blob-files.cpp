#include "blob-files.h"

#include "checksums.h"
#include "localcloud-log.h"

#include "filesystem/file-system.h"

#include "pestd/assert.h"

#include <QDir>
#include <QFileInfo>

namespace localcloud {

BlobFiles::BlobFiles(FileSystem &fileSystem, QString root)
    : m_fileSystem(fileSystem), m_root(std::move(root))
{ }

QString BlobFiles::folder(const QString &accountId, QByteArrayView name) const
{
    PESTD_ASSERT(isBlobName(name));
    const QByteArray account = sha256Hex(accountId.toUtf8()).left(32);
    return QDir(m_root).filePath(QString::fromLatin1(account) + u'/'
                                 + QString::fromLatin1(name.first(2)));
}

bool BlobFiles::write(const QString &accountId, QByteArrayView name, const QByteArray &data)
{
    const QString dir = folder(accountId, name);
    const QString account = QFileInfo(dir).path();
    const bool fresh = !m_fileSystem.isDir(dir);
    const bool freshAccount = fresh && !m_fileSystem.isDir(account);
    if (!m_fileSystem.mkpath(dir)) {
        LOG_WARNING(lcLocalCloudStore, "cannot make the blob folder {}", dir);
        return false;
    }
    // A blob in a folder whose own entry is not on disk yet would be lost with the folder. The
    // account's folder entry is flushed once, with its first blob folder: the others find it
    // on disk already.
    if (fresh
        && (!m_fileSystem.sync(dir, FileSystem::SyncScope::FolderEntry)
            || (freshAccount && !m_fileSystem.sync(account, FileSystem::SyncScope::FolderEntry)))) {
        LOG_WARNING(lcLocalCloudStore, "cannot flush the blob folder {}", dir);
        return false;
    }
    // The temporary file lies beside the target, so that the move stays on one file system;
    // the service writes one blob at a time, so its fixed name is never shared.
    const QString path = QDir(dir).filePath(QString::fromLatin1(name));
    if (m_fileSystem.durableReplace(path, data, {}) != pefs::ReplaceResult::Replaced) {
        LOG_WARNING(lcLocalCloudStore, "cannot write the blob {}", QString::fromLatin1(name));
        return false;
    }
    return true;
}

std::optional<QByteArray> BlobFiles::read(const QString &accountId, QByteArrayView name,
                                          qint64 maxSize) const
{
    const QString path = QDir(folder(accountId, name)).filePath(QString::fromLatin1(name));
    if (!m_fileSystem.isFile(path))
        return std::nullopt;
    const qint64 size = m_fileSystem.size(path);
    if (size > maxSize)
        return std::nullopt;
    QByteArray data = m_fileSystem.readFile(path, maxSize);
    // readFile gives nothing on failure: an empty result of a non-empty file is one.
    if (data.size() != size)
        return std::nullopt;
    return data;
}

bool BlobFiles::exists(const QString &accountId, QByteArrayView name) const
{
    return m_fileSystem.isFile(QDir(folder(accountId, name)).filePath(QString::fromLatin1(name)));
}

} // namespace localcloud
