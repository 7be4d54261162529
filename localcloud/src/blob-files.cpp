#include "blob-files.h"

#include "body-spool.h"
#include "checksums.h"
#include "localcloud-log.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"

#include "pestd/assert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <span>
#include <sys/stat.h>
#include <vector>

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

QString BlobFiles::madeFolder(const QString &accountId, QByteArrayView name, bool &made) const
{
    const QString dir = folder(accountId, name);
    made = !m_fileSystem.isDir(dir);
    // Never the data folder itself: one removed under the running service is not made anew,
    // without the checks of its owner and modes that a start makes.
    if (made && !m_fileSystem.isDir(QFileInfo(m_root).path())) {
        LOG_WARNING(lcLocalCloudStore, "the data folder of {} is gone", m_root);
        return {};
    }
    if (!m_fileSystem.mkpath(dir)) {
        LOG_WARNING(lcLocalCloudStore, "cannot make the blob folder {}", dir);
        return {};
    }
    return dir;
}

bool BlobFiles::write(const QString &accountId, QByteArrayView name, const QByteArray &data)
{
    const QString account = QFileInfo(folder(accountId, name)).path();
    const bool freshAccount = !m_fileSystem.isDir(account);
    bool made = false;
    const QString dir = madeFolder(accountId, name, made);
    if (dir.isEmpty())
        return false;
    // A blob in a folder whose own entry is not on disk yet would be lost with the folder. The
    // account's folder entry is flushed once, with its first blob folder: the others find it
    // on disk already.
    if (made
        && (!m_fileSystem.sync(dir, FileSystem::SyncScope::FolderEntry)
            || (freshAccount && !m_fileSystem.sync(account, FileSystem::SyncScope::FolderEntry)))) {
        LOG_WARNING(lcLocalCloudStore, "cannot flush the blob folder {}", dir);
        return false;
    }
    // The temporary file lies beside the target, so that the move stays on one file system;
    // only the store's own writes come here, one at a time, so its fixed name is never shared.
    if (m_fileSystem.durableReplace(filePath(accountId, name), data, {})
        != pefs::ReplaceResult::Replaced) {
        LOG_WARNING(lcLocalCloudStore, "cannot write the blob {}", QString::fromLatin1(name));
        return false;
    }
    return true;
}

BlobFiles::Placed BlobFiles::place(const QString &accountId, QByteArrayView name, BodySpool &body,
                                   bool &newFolder, bool &pending) const
{
    const QString dir = madeFolder(accountId, name, newFolder);
    if (dir.isEmpty())
        return Placed::Failed;
    const QString path = filePath(accountId, name);
    pefs::ReplaceOptions options;
    options.flushFolder = false;
    // A file of the name may be one that a stored root names: what replaces it is on disk
    // first. A new name is named by nothing stored until the flush before the root.
    pending = newFolder || !m_fileSystem.exists(path);
    options.flushContents = !pending;
    pefs::ReplaceResult result = pefs::ReplaceResult::WriteFailed;
    if (body.isInMemory()) {
        // Writes of one name never overlap (the service orders them), but a name of its own
        // for each keeps them apart all the same; one left by a crash is no blob's name.
        static std::atomic<quint64> written = 0;
        options.temporarySuffix = QStringLiteral(".%1.tmp").arg(++written);
        options.leftover = pefs::ReplaceOptions::Leftover::Remove;
        // Private as the spool's files are.
        const QByteArray &bytes = body.bytes();
        result = m_fileSystem.durableReplace(
            path,
            [&](File &file) {
                return ::fchmod(file.handle(), S_IRUSR | S_IWUSR) == 0
                    && file.write(std::span<const char>(bytes.constData(), size_t(bytes.size())))
                    == bytes.size();
            },
            options);
        if (result == pefs::ReplaceResult::WriteFailed) {
            // Told apart as the gate tells a spool's file apart: a full cloud is not broken.
            const std::optional<qint64> room = m_fileSystem.availableSpace(dir);
            if (room && *room < body.length() + 4096) {
                LOG_WARNING(lcLocalCloudStore, "no room for the blob {}",
                            QString::fromLatin1(name));
                return Placed::OutOfRoom;
            }
        }
    } else {
        result = m_fileSystem.durableMoveIn(body.path(), path, options);
    }
    if (result != pefs::ReplaceResult::Replaced) {
        LOG_WARNING(lcLocalCloudStore, "cannot store the blob {}", QString::fromLatin1(name));
        return Placed::Failed;
    }
    return Placed::Yes;
}

void BlobFiles::notePlaced(const QString &accountId, QByteArrayView name, bool pending,
                           quint64 token)
{
    const QString path = filePath(accountId, name);
    m_unflushed.insert(folder(accountId, name), path);
    if (pending)
        m_pendingContents.insert(path, token);
}

bool BlobFiles::flushContents(const QString &accountId, QByteArrayView name) const
{
    return m_fileSystem.sync(filePath(accountId, name), FileSystem::SyncScope::Contents);
}

void BlobFiles::noteFlushedAhead(const QString &accountId, QByteArrayView name, quint64 token)
{
    const auto found = m_pendingContents.constFind(filePath(accountId, name));
    if (found != m_pendingContents.cend() && found.value() == token)
        m_pendingContents.erase(found);
}

void BlobFiles::noteMadeFolder(const QString &accountId, QByteArrayView name)
{
    // The entries of a new folder and of its account's folder (which may be new too) are made
    // durable with the blobs' names, before the root: flushed when the folder was made, they
    // were one flush of the account's folder for every new folder, on the path of the upload
    // that made it, and all of a new account's first batch is that. Until the root a blob's
    // name may go with a power loss anyway.
    const QString dir = folder(accountId, name);
    const QString account = QFileInfo(dir).path();
    m_unflushed.insert(account, dir);
    m_unflushed.insert(QFileInfo(account).path(), account);
}

bool BlobFiles::flush(QThreadPool *pool)
{
    // The workers read only these.
    struct Flush
    {
        QString path;
        FileSystem::SyncScope scope;
    };
    std::vector<Flush> flushes;
    flushes.reserve(size_t(m_pendingContents.size() + m_unflushed.size()));
    for (auto it = m_pendingContents.cbegin(); it != m_pendingContents.cend(); ++it)
        flushes.push_back({it.key(), FileSystem::SyncScope::Contents});
    std::vector<QString> folders;
    folders.reserve(size_t(m_unflushed.size()));
    for (auto it = m_unflushed.cbegin(); it != m_unflushed.cend(); ++it) {
        folders.push_back(it.key());
        flushes.push_back({it.value(), FileSystem::SyncScope::FolderEntry});
    }
    std::vector<char> flushed(flushes.size(), 0);
    const auto flushOne = [&](size_t index) {
        flushed[index] = m_fileSystem.sync(flushes[index].path, flushes[index].scope);
    };
    if (pool && flushes.size() > 1) {
        QSemaphore done;
        for (size_t index = 0; index < flushes.size(); ++index) {
            pool->start([&, index] {
                flushOne(index);
                done.release();
            });
        }
        done.acquire(int(flushes.size()));
    } else {
        for (size_t index = 0; index < flushes.size(); ++index)
            flushOne(index);
    }
    bool all = true;
    const size_t contents = size_t(m_pendingContents.size());
    for (size_t index = 0; index < flushes.size(); ++index) {
        if (!flushed[index]) {
            LOG_WARNING(lcLocalCloudStore, "cannot flush {}", flushes[index].path);
            all = false;
        } else if (index < contents) {
            m_pendingContents.remove(flushes[index].path);
        } else {
            m_unflushed.remove(folders[index - contents]);
        }
    }
    return all;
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
