/*
 * Collects an upload's bytes piece by piece and keeps a running CRC-32C and SHA-256 of them. A
 * declared length up to InMemoryBytes stays in memory, a longer one goes to a temporary file.
 * Callers open a spool, append each piece and then finish it; a failed step records whether room
 * ran out.
 */
#include "body-spool.h"

#include "checksums.h"
#include "localcloud-log.h"

#include <QDir>

#include <cerrno>

namespace localcloud {

namespace {

// Of the service's one thread, as the spools are.
bool lastOpenOutOfRoom = false;

bool isOutOfRoom(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

} // namespace

bool BodySpool::lastOpenRanOutOfRoom()
{
    return lastOpenOutOfRoom;
}

// Callers pass 0 when the length is wrong, so that an old errno is not taken for a full disk.
void BodySpool::noteFailure(int error)
{
    m_outOfRoom = isOutOfRoom(error) || m_file.error() == QFileDevice::ResourceError;
    LOG_WARNING(lcLocalCloudStore, "cannot write an upload to {}: {}", m_file.fileName(),
                m_file.errorString());
}

BodySpool::BodySpool(qint64 length) : m_length(length) { }

std::unique_ptr<BodySpool> BodySpool::open(const QString &folder, qint64 length)
{
    std::unique_ptr<BodySpool> spool(new BodySpool(length));
    // Cleared before the early return too, or an in-memory open would still report an earlier
    // failure.
    lastOpenOutOfRoom = false;
    if (length <= InMemoryBytes) {
        spool->m_inMemory = true;
        spool->m_bytes.reserve(qsizetype(length));
        return spool;
    }
    spool->m_file.setFileTemplate(QDir(folder).filePath(QStringLiteral("upload-XXXXXX")));
    errno = 0;
    const bool opened = spool->m_file.open();
    lastOpenOutOfRoom = !opened && isOutOfRoom(errno);
    if (!opened) {
        LOG_WARNING(lcLocalCloudStore, "cannot make a file for an upload in {}: {}", folder,
                    spool->m_file.errorString());
        return nullptr;
    }
    return spool;
}

bool BodySpool::append(QByteArrayView bytes)
{
    // With a length of 10 and 8 received, 2 more bytes pass and 3 are refused whole.
    if (bytes.size() > m_length - m_received) {
        noteFailure(0);
        return false;
    }
    errno = 0;
    if (m_inMemory) {
        m_bytes.append(bytes);
    } else if (m_file.write(bytes.data(), bytes.size()) != bytes.size()) {
        noteFailure(errno);
        return false;
    }
    m_crc = crc32c::extend(m_crc, bytes);
    m_sha256.addData(bytes);
    m_received += bytes.size();
    return true;
}

bool BodySpool::finish()
{
    if (!isComplete()) {
        noteFailure(0);
        return false;
    }
    if (m_inMemory)
        return true;
    errno = 0;
    // Buffered bytes may meet a full disk only here, so errno is read again.
    if (!m_file.flush()) {
        noteFailure(errno);
        return false;
    }
    m_file.close();
    return true;
}

QByteArray BodySpool::sha256Hex() const
{
    return m_sha256.hex();
}

} // namespace localcloud
