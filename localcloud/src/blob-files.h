#pragma once

// The blobs of the accounts as content-addressed files: "blobs/<account folder>/<first two
// digits>/<name>" under the data folder. The account folder is the SHA-256 of the account id,
// so no account id, and no text of a client, ever becomes part of a path; a name is used only
// after isBlobName passed it. A blob is written to a temporary file beside its place, flushed
// and moved into place in one step: a reader sees the whole blob or none.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class File;
class FileSystem;
class QThreadPool;

namespace localcloud {

class BodySpool;

class BlobFiles
{
public:
    BlobFiles(FileSystem &fileSystem, QString root);

    // Durable when true.
    bool write(const QString &accountId, QByteArrayView name, const QByteArray &data);
    enum class Placed { Yes, Failed, OutOfRoom };
    // Puts an upload's body in the blob's place: a body in memory written to a file beside
    // it, one in a file moved there; either flushed before it takes the name. May run on any
    // thread, for distinct names at once. Its contents are on disk when Yes, and its name
    // once notePlaced and then flushFolders passed: until then a power loss may take the name
    // away, never leave it over contents that are not whole. The body's file is gone then.
    // `newFolder` tells whether the blob's folder was made for it.
    Placed place(const QString &accountId, QByteArrayView name, BodySpool &body,
                 bool &newFolder) const;
    // On the thread of flushFolders, for a blob that place put in place, and for a folder
    // that it made, whether the blob then took its place or not: other blobs may be in it.
    void notePlaced(const QString &accountId, QByteArrayView name);
    void noteMadeFolder(const QString &accountId, QByteArrayView name);
    // Flushes the folder entries of the blobs placed since the last call, each folder once,
    // before whatever names them is stored: clients send a batch's blobs and then the root
    // that names them, and a flush of the folder for every blob was most of an upload's time.
    // The folders are flushed side by side on `pool` when one is given: each flush waits on
    // the disk, and a batch of new documents touches most of the folders.
    // False when a folder could not be flushed; it is tried again on the next call.
    bool flushFolders(QThreadPool *pool = nullptr);
    // None for a blob that is not there or is larger than maxSize.
    std::optional<QByteArray> read(const QString &accountId, QByteArrayView name,
                                   qint64 maxSize) const;
    struct Opened
    {
        std::shared_ptr<File> file;
        qint64 size = 0;
    };
    // The blob's file open for reading, with its size; none for a blob that is not there, is
    // larger than maxSize or cannot be opened.
    std::optional<Opened> open(const QString &accountId, QByteArrayView name, qint64 maxSize) const;
    // The CRC-32C of an opened blob, read a piece at a time from its start; none when it cannot
    // be read whole.
    static std::optional<quint32> checksum(const Opened &blob);
    bool exists(const QString &accountId, QByteArrayView name) const;
    // The SHA-256 of the stored blob as 64 hex digits, read a piece at a time; empty when it
    // is not there or cannot be read.
    QByteArray contentHash(const QString &accountId, QByteArrayView name) const;

private:
    QString folder(const QString &accountId, QByteArrayView name) const;
    QString filePath(const QString &accountId, QByteArrayView name) const;
    // The blob's folder, made when it was not there (`made` then); empty when it could not be.
    QString madeFolder(const QString &accountId, QByteArrayView name, bool &made) const;

    FileSystem &m_fileSystem;
    QString m_root;
    // By each folder whose entries are not all flushed yet, a path in it (a blob or folder).
    QHash<QString, QString> m_unflushed;
};

} // namespace localcloud
