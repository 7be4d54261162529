#pragma once

// One exchange of raw bytes with the service over TLS, for requests that no HTTP client
// would send.

#include "localcloud/testing/server.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QSslSocket>
#include <QTest>

namespace lctest {

struct RawAnswer
{
    int status = 0;
    QByteArray head;
    QByteArray body;
    bool closed = false;
};

// Sends the bytes and reads until the service closes the connection (at most `waitMs` for the
// handshake, and as long again for the answer).
inline RawAnswer rawExchange(localcloud::testing::Server &server, const QByteArray &bytes,
                             int waitMs = 10000)
{
    QSslSocket socket;
    socket.setSslConfiguration(server.sslConfiguration());
    socket.connectToHostEncrypted(server.host(), server.port());
    RawAnswer answer;
    if (!socket.waitForEncrypted(waitMs))
        return answer;
    socket.write(bytes);
    QByteArray received;
    const QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(100);
        received += socket.readAll();
    }
    received += socket.readAll();
    answer.closed = socket.state() != QAbstractSocket::ConnectedState;
    const qsizetype end = received.indexOf("\r\n\r\n");
    answer.head = end < 0 ? received : received.left(end);
    answer.body = end < 0 ? QByteArray() : received.mid(end + 4);
    const QList<QByteArray> statusLine = answer.head.left(answer.head.indexOf("\r\n")).split(' ');
    if (statusLine.size() >= 2 && statusLine[0].startsWith("HTTP/1."))
        answer.status = statusLine[1].toInt();
    return answer;
}

} // namespace lctest
