#pragma once

// The blobs of the accounts as content-addressed files: "blobs/<account folder>/<first two
// digits>/<name>" under the data folder. The account folder is the SHA-256 of the account id,
// so no account id, and no text of a client, ever becomes part of a path; a name is used only
// after isBlobName passed it. A blob is written to a temporary file beside its place and moved
// into place in one step: a reader sees the whole blob or none.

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
    // it, one in a file moved there. May run on any thread, for distinct names at once. The
    // body's file is gone when Yes. `newFolder` tells whether the blob's folder was made for
    // it. A body that replaces a file of the name has its contents on disk before it takes
    // the name, so that a power loss never leaves a stored blob torn. A new name's contents
    // are on disk only once notePlaced and then flush passed (`pending` tells so): until then
    // a power loss may leave the name over contents that are not whole, and whoever placed
    // the blob stores nothing that names it before the flush, nor anything that tells it is
    // whole (its index row).
    Placed place(const QString &accountId, QByteArrayView name, BodySpool &body, bool &newFolder,
                 bool &pending) const;
    // On the thread of flush, for a blob that place put in place (with the `pending` that
    // place gave, and a token of the caller's that tells this placing from others of the
    // name), and for a folder that it made, whether the blob then took its place or not:
    // other blobs may be in it.
    void notePlaced(const QString &accountId, QByteArrayView name, bool pending, quint64 token = 0);
    // May run on any thread, for a blob placed pending: its contents reach the disk ahead of
    // the flush, so that the flush before a root finds little left to wait for. False when
    // they could not be flushed.
    bool flushContents(const QString &accountId, QByteArrayView name) const;
    // On the thread of flush, once flushContents passed after the placing of that token: the
    // flush need not flush those contents again. A later placing of the name is not flushed
    // yet.
    void noteFlushedAhead(const QString &accountId, QByteArrayView name, quint64 token);
    void noteMadeFolder(const QString &accountId, QByteArrayView name);
    // Flushes the contents of the blobs placed pending and the folder entries of the blobs
    // placed since the last call, each folder once, before whatever names them is stored:
    // clients send a batch's blobs and then the root that names them, and a flush of each
    // blob, or of its folder, on its upload's path was most of an upload's time. The flushes
    // run side by side on `pool` when one is given: each waits on the disk, the file system
    // commits those that come together as one, and a batch of new documents touches most of
    // the folders. False when one could not be flushed; it is tried again on the next call.
    bool flush(QThreadPool *pool = nullptr);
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
    // The blobs placed whose contents are not flushed yet, with the token of their placing.
    QHash<QString, quint64> m_pendingContents;
};

} // namespace localcloud
