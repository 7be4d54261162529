#include "blob-files.h"

#include "checksums.h"
#include "localcloud-log.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"

#include "pestd/assert.h"

#include <QDir>
#include <QFile>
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

QString BlobFiles::filePath(const QString &accountId, QByteArrayView name) const
{
    return QDir(folder(accountId, name)).filePath(QString::fromLatin1(name));
}

QString BlobFiles::preparedFolder(const QString &accountId, QByteArrayView name)
{
    const QString dir = folder(accountId, name);
    const QString account = QFileInfo(dir).path();
    const bool fresh = !m_fileSystem.isDir(dir);
    const bool freshAccount = fresh && !m_fileSystem.isDir(account);
    if (!m_fileSystem.mkpath(dir)) {
        LOG_WARNING(lcLocalCloudStore, "cannot make the blob folder {}", dir);
        return {};
    }
    // A blob in a folder whose own entry is not on disk yet would be lost with the folder. The
    // account's folder entry is flushed once, with its first blob folder: the others find it
    // on disk already.
    if (fresh
        && (!m_fileSystem.sync(dir, FileSystem::SyncScope::FolderEntry)
            || (freshAccount && !m_fileSystem.sync(account, FileSystem::SyncScope::FolderEntry)))) {
        LOG_WARNING(lcLocalCloudStore, "cannot flush the blob folder {}", dir);
        return {};
    }
    return dir;
}

bool BlobFiles::write(const QString &accountId, QByteArrayView name, const QByteArray &data)
{
    if (preparedFolder(accountId, name).isEmpty())
        return false;
    // The temporary file lies beside the target, so that the move stays on one file system;
    // only the store's own writes come here, one at a time, so its fixed name is never shared.
    if (m_fileSystem.durableReplace(filePath(accountId, name), data, {})
        != pefs::ReplaceResult::Replaced) {
        LOG_WARNING(lcLocalCloudStore, "cannot write the blob {}", QString::fromLatin1(name));
        return false;
    }
    return true;
}

bool BlobFiles::moveIn(const QString &accountId, QByteArrayView name, const QString &temporary)
{
    if (preparedFolder(accountId, name).isEmpty())
        return false;
    pefs::ReplaceOptions options;
    options.flushFolder = false;
    const QString path = filePath(accountId, name);
    if (m_fileSystem.durableMoveIn(temporary, path, options) != pefs::ReplaceResult::Replaced) {
        LOG_WARNING(lcLocalCloudStore, "cannot store the blob {}", QString::fromLatin1(name));
        return false;
    }
    m_unflushed.insert(folder(accountId, name), path);
    return true;
}

bool BlobFiles::flushFolders()
{
    bool flushed = true;
    for (auto it = m_unflushed.begin(); it != m_unflushed.end();) {
        if (m_fileSystem.sync(it.value(), FileSystem::SyncScope::FolderEntry)) {
            it = m_unflushed.erase(it);
            continue;
        }
        LOG_WARNING(lcLocalCloudStore, "cannot flush the blob folder {}", it.key());
        flushed = false;
        ++it;
    }
    return flushed;
}

QByteArray BlobFiles::contentHash(const QString &accountId, QByteArrayView name) const
{
    QFile file(filePath(accountId, name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Sha256 hash;
    return hash.addData(file) ? hash.hex() : QByteArray();
}

std::optional<QByteArray> BlobFiles::read(const QString &accountId, QByteArrayView name,
                                          qint64 maxSize) const
{
    const QString path = filePath(accountId, name);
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

std::optional<BlobFiles::Opened> BlobFiles::open(const QString &accountId, QByteArrayView name,
                                                 qint64 maxSize) const
{
    const QString path = filePath(accountId, name);
    if (!m_fileSystem.isFile(path))
        return std::nullopt;
    std::shared_ptr<File> file = m_fileSystem.openFile(path);
    if (!file || !file->open(File::Read | File::Unbuffered))
        return std::nullopt;
    // Of the file that is open: a blob stored again meanwhile is another file.
    const std::shared_ptr<QFile> device = file->device();
    const qint64 size = device ? device->size() : m_fileSystem.size(path);
    if (size < 0 || size > maxSize)
        return std::nullopt;
    return Opened {std::move(file), size};
}

std::optional<quint32> BlobFiles::checksum(const Opened &blob)
{
    if (!blob.file->seek(0))
        return std::nullopt;
    constexpr qint64 PieceBytes = 1024 * 1024;
    QByteArray piece(qsizetype(std::min(PieceBytes, blob.size)), Qt::Uninitialized);
    quint32 crc = 0;
    for (qint64 read = 0; read < blob.size;) {
        const qint64 count = blob.file->read(piece.data(), std::min(PieceBytes, blob.size - read));
        if (count <= 0)
            return std::nullopt;
        crc = crc32c::extend(crc, QByteArrayView(piece).first(count));
        read += count;
    }
    return crc;
}

bool BlobFiles::exists(const QString &accountId, QByteArrayView name) const
{
    return m_fileSystem.isFile(filePath(accountId, name));
}

} // namespace localcloud
