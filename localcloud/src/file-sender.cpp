#include "file-sender.h"

#include "localcloud-log.h"

#include "filesystem/file.h"

#include <QScopedValueRollback>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>

namespace localcloud {

namespace {

constexpr qint64 PieceBytes = 256 * 1024;
// Enough in flight that the connection never waits for the file: the kernel's buffer holds
// more. Each connection's turn encrypts up to this much, and every connection has its turn
// before the next step of a TLS handshake: with four pieces, 200 downloads at once made a
// turn so long that new connections reached their hello deadline waiting for a handshake.
constexpr qint64 QueuedBytes = PieceBytes;

} // namespace

FileSender::FileSender(QTcpSocket *socket, FileBody body, Done done)
    : QObject(socket),
      m_socket(socket),
      m_tls(qobject_cast<QSslSocket *>(socket)),
      m_body(std::move(body)),
      m_done(std::move(done))
{ }

void FileSender::start(QTcpSocket *socket, FileBody body, Done done)
{
    auto *sender = new FileSender(socket, std::move(body), std::move(done));
    if (!sender->m_body.file || !sender->m_body.file->seek(sender->m_body.offset)) {
        LOG_WARNING(lcLocalCloudStore, "cannot read a blob to send it");
        sender->finish(false);
        return;
    }
    if (sender->m_tls)
        connect(sender->m_tls, &QSslSocket::encryptedBytesWritten, sender, &FileSender::fill);
    connect(socket, &QIODevice::bytesWritten, sender, &FileSender::fill);
    sender->fill();
}

qint64 FileSender::queued() const
{
    return m_socket->bytesToWrite() + (m_tls ? m_tls->encryptedBytesToWrite() : 0);
}

void FileSender::fill()
{
    // A write can report progress at once, from inside this loop.
    if (m_filling || !m_done)
        return;
    const QScopedValueRollback filling(m_filling, true);
    while (m_sent < m_body.length && queued() < QueuedBytes
           && m_socket->state() == QAbstractSocket::ConnectedState) {
        const qint64 wanted = std::min(PieceBytes, m_body.length - m_sent);
        m_piece.resize(qsizetype(wanted));
        const qint64 count = m_body.file->read(m_piece.data(), wanted);
        if (count <= 0) {
            LOG_WARNING(lcLocalCloudStore, "a blob's file ended or failed while it was sent");
            finish(false);
            return;
        }
        m_socket->write(m_piece.constData(), count);
        m_sent += count;
    }
    if (m_sent == m_body.length)
        finish(true);
}

void FileSender::finish(bool whole)
{
    const Done done = std::exchange(m_done, {});
    disconnect(m_socket, nullptr, this, nullptr);
    deleteLater();
    if (!whole)
        m_socket->abort();
    done(whole);
}

std::optional<QByteArray> FileSender::readWhole(const FileBody &body)
{
    if (!body.file || !body.file->seek(body.offset))
        return std::nullopt;
    QByteArray bytes(qsizetype(body.length), Qt::Uninitialized);
    qint64 read = 0;
    while (read < body.length) {
        const qint64 count = body.file->read(bytes.data() + read, body.length - read);
        if (count <= 0)
            return std::nullopt;
        read += count;
    }
    return bytes;
}

} // namespace localcloud
