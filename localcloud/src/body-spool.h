#pragma once

// The body of a blob upload, written to a file of the incoming folder as it arrives, with its
// CRC-32C and SHA-256 taken on the way: the service holds a few kilobytes of it at a time,
// whatever its length. The file goes with the spool unless it was moved into the store.

#include "checksums.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

#include <memory>

namespace localcloud {

class BodySpool
{
public:
    // None when the folder takes no new file.
    static std::unique_ptr<BodySpool> open(const QString &folder, qint64 length);

    // False when the file did not take them.
    bool append(QByteArrayView bytes);
    // Every byte of the body is in the file, and the file is closed.
    bool finish();

    qint64 length() const { return m_length; }
    qint64 received() const { return m_received; }
    bool isComplete() const { return m_received == m_length; }
    QString path() const { return m_file.fileName(); }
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
    Sha256 m_sha256;
    quint32 m_crc = 0;
    qint64 m_length = 0;
    qint64 m_received = 0;
    bool m_outOfRoom = false;
};

} // namespace localcloud
