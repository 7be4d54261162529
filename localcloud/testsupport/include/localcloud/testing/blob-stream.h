#pragma once

// Blobs of any size sent to the service and fetched back without either side of the test
// holding them: the bytes are made from a seed as they go out, and what comes back is hashed
// as it arrives and dropped. Each call blocks on one TLS connection of its own.

#include "localcloud/testing/server.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace localcloud::testing {

// The same bytes for the same size and seed, made a piece at a time.
class MadeBytes
{
public:
    MadeBytes(qint64 size, quint32 seed);
    // The next piece, of at most `most` bytes (a multiple of 4); empty once all were made.
    QByteArray next(qint64 most);
    qint64 size() const { return m_size; }

private:
    qint64 m_size;
    qint64 m_made = 0;
    quint32 m_state;
};

// What the checksum of the upload's x-goog-hash field continues with each piece.
using ChecksumExtend = quint32 (*)(quint32, QByteArrayView);

struct MadeBlob
{
    qint64 size = 0;
    quint32 seed = 0;
    // The SHA-256 of its bytes in hex, the name of a file blob.
    QByteArray name;
    quint32 checksum = 0;
};

MadeBlob describeBlob(qint64 size, quint32 seed, ChecksumExtend extend);

struct StreamedAnswer
{
    // 0 when no answer came.
    int status = 0;
    // Of a download: the body's length and SHA-256 in hex.
    qint64 bodyBytes = 0;
    QByteArray bodySha256;
    // Its x-goog-hash field as it came; empty when there was none.
    QByteArray googHash;
    QString error;
};

// PUT /sync/v3/files/<name>, its x-goog-hash field already in the form the service reads.
StreamedAnswer putStreamed(const Server &server, const QByteArray &token, const MadeBlob &blob,
                           const QByteArray &googHash, int waitMs);
// GET of that path; of its bytes from `rangeFrom` on ("range: bytes=N-") when one is given.
StreamedAnswer getStreamed(const Server &server, const QByteArray &token, const QByteArray &name,
                           int waitMs, std::optional<qint64> rangeFrom = std::nullopt);

} // namespace localcloud::testing
