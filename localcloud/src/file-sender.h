#pragma once

// The body of an answer from its file, written to the connection a piece at a time as the
// peer takes what went before: a download holds a few pieces in memory whatever the blob's
// size, and a peer that stops reading holds no more than that until the gate's deadline ends
// its connection.

#include "problem.h"

#include <QByteArray>
#include <QObject>

#include <functional>

class QSslSocket;
class QTcpSocket;

namespace localcloud {

class FileSender : public QObject
{
public:
    // True once the last byte went to the socket; false when the file failed, after which
    // the connection is cut, its answer short of its announced length.
    using Done = std::function<void(bool whole)>;

    // The sender lives until it is done or the socket goes; `done` is not called when the
    // connection ends first.
    static void start(QTcpSocket *socket, FileBody body, Done done);

    // A file body's bytes read whole; none when the file fails.
    static std::optional<QByteArray> readWhole(const FileBody &body);

private:
    FileSender(QTcpSocket *socket, FileBody body, Done done);

    void fill();
    void finish(bool whole);
    // What the socket holds that the peer has not taken yet, encrypted or not.
    qint64 queued() const;

    QTcpSocket *m_socket;
    QSslSocket *m_tls;
    FileBody m_body;
    Done m_done;
    QByteArray m_piece;
    qint64 m_sent = 0;
    bool m_filling = false;
};

} // namespace localcloud
