#pragma once

// The body of a blob upload, with its CRC-32C and SHA-256 taken as it arrives. A body longer
// than InMemoryBytes is written to a file of the incoming folder on the way, so that the
// service holds a few kilobytes of it at a time, whatever its length; the file goes with the
// spool unless it was moved into the store. A shorter one is held in memory and written by
// the store's worker: making its file on the service's thread took as long as flushing it
// (the file system's journal, busy with the workers' flushes), and most blobs of a document
// are that small. Each connection's socket buffers that much of an upload anyway.

#include "checksums.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

#include <memory>

namespace localcloud {

class BodySpool
{
public:
    static constexpr qint64 InMemoryBytes = 256 * 1024;

    // None when the folder takes no new file.
    static std::unique_ptr<BodySpool> open(const QString &folder, qint64 length);

    // False when the file did not take them.
    bool append(QByteArrayView bytes);
    // Every byte of the body is in the file, and the file is closed.
    bool finish();

    qint64 length() const { return m_length; }
    qint64 received() const { return m_received; }
    bool isComplete() const { return m_received == m_length; }
    // Empty for a body held in memory.
    QString path() const { return m_inMemory ? QString() : m_file.fileName(); }
    bool isInMemory() const { return m_inMemory; }
    // The body held in memory; empty for one in a file.
    const QByteArray &bytes() const { return m_bytes; }
    quint32 crc32c() const { return m_crc; }
    QByteArray sha256Hex() const;
    // The file was moved away; it is no longer the spool's to remove.
    void release() { m_file.setAutoRemove(false); }
    // The last write failed because the file system had no room (or the quota was used up),
    // not for another fault of the folder: a cloud without room is told apart from a broken one.
    bool ranOutOfRoom() const { return m_outOfRoom; }
    // The same of the last folder that could not take a new file.
    static bool lastOpenRanOutOfRoom();

private:
    explicit BodySpool(qint64 length);
    void noteFailure(int error);

    QTemporaryFile m_file;
    QByteArray m_bytes;
    bool m_inMemory = false;
    Sha256 m_sha256;
    quint32 m_crc = 0;
    qint64 m_length = 0;
    qint64 m_received = 0;
    bool m_outOfRoom = false;
};

} // namespace localcloud
