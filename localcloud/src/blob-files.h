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

namespace localcloud {

class BlobFiles
{
public:
    BlobFiles(FileSystem &fileSystem, QString root);

    // Durable when true.
    bool write(const QString &accountId, QByteArrayView name, const QByteArray &data);
    // Moves a file that was written elsewhere on the data folder's file system into the
    // blob's place, from its flush on; the file is gone then. Its contents are on disk when
    // true, and its name once flushFolders has passed: until then a power loss may take the
    // name away, never leave it over contents that are not whole.
    bool moveIn(const QString &accountId, QByteArrayView name, const QString &temporary);
    // Flushes the folder entries of the blobs moved in since the last call, each folder once,
    // before whatever names them is stored: clients send a batch's blobs and then the root
    // that names them, and a flush of the folder for every blob was most of an upload's time.
    // False when a folder could not be flushed; it is tried again on the next call.
    bool flushFolders();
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
    // The blob's folder, made and on disk; empty when it could not be.
    QString preparedFolder(const QString &accountId, QByteArrayView name);

    FileSystem &m_fileSystem;
    QString m_root;
    // A blob of each folder whose entry is not flushed yet, by the folder.
    QHash<QString, QString> m_unflushed;
};

} // namespace localcloud
