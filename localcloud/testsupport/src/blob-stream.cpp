#include "localcloud/testing/blob-stream.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QSslSocket>

#include <algorithm>
#include <cstring>
#include <memory>

namespace localcloud::testing {

namespace {

constexpr qint64 PieceBytes = 256 * 1024;
// What may wait to be sent, so that the sender goes as fast as the service reads.
constexpr qint64 QueuedBytes = 4 * PieceBytes;

qint64 queued(const QSslSocket &socket)
{
    return socket.bytesToWrite() + socket.encryptedBytesToWrite();
}

std::unique_ptr<QSslSocket> connected(const Server &server, int waitMs, QString &error)
{
    auto socket = std::make_unique<QSslSocket>();
    socket->setSslConfiguration(server.sslConfiguration());
    socket->connectToHostEncrypted(server.host(), server.port());
    if (!socket->waitForEncrypted(waitMs)) {
        error = QStringLiteral("no TLS connection: ") + socket->errorString();
        return nullptr;
    }
    return socket;
}

// Reads an answer's head, then its body of the announced length, hashing it as it comes.
void readAnswer(QSslSocket &socket, QByteArray pending, const QDeadlineTimer &deadline,
                StreamedAnswer &answer)
{
    qsizetype end = pending.indexOf("\r\n\r\n");
    while (end < 0 && !deadline.hasExpired()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(100)
            && socket.state() != QAbstractSocket::ConnectedState)
            break;
        pending += socket.readAll();
        end = pending.indexOf("\r\n\r\n");
    }
    if (end < 0) {
        answer.error = QStringLiteral("no answer: ") + socket.errorString();
        return;
    }
    const QByteArray head = pending.left(end).toLower();
    if (head.startsWith("http/1.1 "))
        answer.status = head.mid(9, 3).toInt();
    qint64 length = 0;
    qsizetype at = 0;
    for (const QByteArray &line : head.split('\n')) {
        if (line.startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
        // The value as sent: base64 is not to be lowered.
        if (line.startsWith("x-goog-hash:"))
            answer.googHash = pending.mid(at + 12, line.size() - 12).trimmed();
        at += line.size() + 1;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto take = [&](QByteArrayView bytes) {
        hash.addData(bytes);
        answer.bodyBytes += bytes.size();
    };
    take(QByteArrayView(pending).sliced(end + 4));
    while (answer.bodyBytes < length && !deadline.hasExpired()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(100)
            && socket.state() != QAbstractSocket::ConnectedState)
            break;
        take(socket.read(std::min<qint64>(socket.bytesAvailable(), length - answer.bodyBytes)));
    }
    answer.bodySha256 = hash.result().toHex();
    if (answer.bodyBytes != length)
        answer.error = QStringLiteral("%1 of %2 body bytes came").arg(answer.bodyBytes).arg(length);
}

QByteArray filePath(const QByteArray &name)
{
    return "/sync/v3/files/" + name;
}

} // namespace

MadeBytes::MadeBytes(qint64 size, quint32 seed) : m_size(size), m_state(seed | 1) { }

QByteArray MadeBytes::next(qint64 most)
{
    const qint64 size = std::min(most, m_size - m_made);
    QByteArray piece(size, Qt::Uninitialized);
    // xorshift32: cheap enough that making the bytes costs little beside sending them.
    for (qint64 at = 0; at < size; at += 4) {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        const quint32 word = m_state;
        std::memcpy(piece.data() + at, &word, std::min<qint64>(4, size - at));
    }
    m_made += size;
    return piece;
}

MadeBlob describeBlob(qint64 size, quint32 seed, ChecksumExtend extend)
{
    MadeBlob blob {size, seed, {}, 0};
    MadeBytes bytes(size, seed);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (QByteArray piece = bytes.next(PieceBytes); !piece.isEmpty();
         piece = bytes.next(PieceBytes)) {
        hash.addData(piece);
        blob.checksum = extend(blob.checksum, piece);
    }
    blob.name = hash.result().toHex();
    return blob;
}

StreamedAnswer putStreamed(const Server &server, const QByteArray &token, const MadeBlob &blob,
                           const QByteArray &googHash, int waitMs)
{
    StreamedAnswer answer;
    const QDeadlineTimer deadline(waitMs);
    std::unique_ptr<QSslSocket> socket = connected(server, waitMs, answer.error);
    if (!socket)
        return answer;
    socket->write("PUT " + filePath(blob.name)
                  + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                    "Content-Type: application/octet-stream\r\n"
                    "Authorization: Bearer "
                  + token
                  + "\r\n"
                    "x-goog-hash: "
                  + googHash
                  + "\r\n"
                    "Content-Length: "
                  + QByteArray::number(blob.size) + "\r\n\r\n");
    MadeBytes bytes(blob.size, blob.seed);
    QByteArray early;
    qint64 sent = 0;
    // An early answer (a refusal) ends the sending.
    while (sent < blob.size && early.isEmpty() && !deadline.hasExpired()
           && socket->state() == QAbstractSocket::ConnectedState) {
        while (sent < blob.size && queued(*socket) < QueuedBytes) {
            const QByteArray piece = bytes.next(PieceBytes);
            socket->write(piece);
            sent += piece.size();
        }
        socket->waitForBytesWritten(100);
        early += socket->readAll();
    }
    readAnswer(*socket, early, deadline, answer);
    // The answer to an upload is a small JSON body; only its status tells.
    answer.bodyBytes = 0;
    answer.bodySha256.clear();
    return answer;
}

StreamedAnswer getStreamed(const Server &server, const QByteArray &token, const QByteArray &name,
                           int waitMs, std::optional<qint64> rangeFrom)
{
    StreamedAnswer answer;
    const QDeadlineTimer deadline(waitMs);
    std::unique_ptr<QSslSocket> socket = connected(server, waitMs, answer.error);
    if (!socket)
        return answer;
    socket->write(
        "GET " + filePath(name)
        + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
          "Authorization: Bearer "
        + token + "\r\n"
        + (rangeFrom ? "Range: bytes=" + QByteArray::number(*rangeFrom) + "-\r\n" : QByteArray())
        + "Connection: close\r\n\r\n");
    readAnswer(*socket, {}, deadline, answer);
    return answer;
}

} // namespace localcloud::testing
