#pragma once

// The blobs of the accounts as content-addressed files: "blobs/<account folder>/<first two
// digits>/<name>" under the data folder. The account folder is the SHA-256 of the account id,
// so no account id, and no text of a client, ever becomes part of a path; a name is used only
// after isBlobName passed it. A blob is written to a temporary file beside its place, flushed
// and moved into place in one step: a reader sees the whole blob or none.

#include <QByteArray>
#include <QString>

#include <optional>

class FileSystem;

namespace localcloud {

class BlobFiles
{
public:
    BlobFiles(FileSystem &fileSystem, QString root);

    // Durable when true.
    bool write(const QString &accountId, QByteArrayView name, const QByteArray &data);
    // None for a blob that is not there or is larger than maxSize.
    std::optional<QByteArray> read(const QString &accountId, QByteArrayView name,
                                   qint64 maxSize) const;
    bool exists(const QString &accountId, QByteArrayView name) const;

private:
    QString folder(const QString &accountId, QByteArrayView name) const;

    FileSystem &m_fileSystem;
    QString m_root;
};

} // namespace localcloud
