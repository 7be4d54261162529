#pragma once

// The TLS listener in front of the HTTP server. Each connection is encrypted here and its
// request head read from what it has buffered, without consuming it; then the connection is
// refused (a malformed head, a body that is too large or sent in chunks, an upgrade that the
// check turns down), handed to the WebSocket side (an accepted upgrade) or handed to the HTTP
// server, which reads the same bytes again. So no body beyond the limit is ever held, and
// upgrades can be refused with an HTTP status, which clients read as an authorisation error.
//
// A connection that stays open after an answer comes back here (takeBack) before its next
// request, so each request passes the gate. Pipelined requests are refused: the HTTP server
// would read them together with the one before.

#include "problem.h"
#include "request-head.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace localcloud {

class Gate : public QTcpServer
{
    Q_OBJECT

public:
    struct Limits
    {
        qsizetype maxHeadBytes = 16 * 1024;
        qint64 maxBodyBytes = 64 * 1024;
        // Of the requests that carry a blob (isUpload).
        qint64 maxUploadBytes = qint64(1) << 30;
        // Of a handwriting conversion's strokes.
        qint64 maxStrokeBytes = 8 * 1024 * 1024;
        // From the connection to the end of its TLS handshake, and from then to the end of its
        // first request's head. A client sends each at once; a peer that takes longer holds a
        // place that others need.
        std::chrono::milliseconds helloDeadline {5000};
        std::chrono::milliseconds headDeadline {5000};
        // Once a request is under way: how long its body may stop arriving, or its answer stop
        // leaving, before the connection is dropped. A slow but steady peer is never dropped,
        // nor one whose answer the service is still working on. Also how long a connection
        // may wait for its next request after an answer went out, and then the head deadline
        // for a next request that began in time.
        std::chrono::milliseconds deadline {30000};
        // Requests on one connection; the last one's answer closes it.
        int maxRequestsPerConnection = 100;
        // Open connections, notification sockets included. When they are all open, a new one
        // takes the place of the one that has waited longest without a request (in its
        // handshake, its head or between requests); when none waits, the new one is closed.
        int maxConnections = 256;
    };

    // The refusal of a WebSocket upgrade, or none to accept it.
    using UpgradeCheck = std::function<std::optional<Reply>(const RequestHead &)>;

    Gate(QSslConfiguration tls, Limits limits, UpgradeCheck upgradeCheck,
         QObject *parent = nullptr);

    int connectionCount();

    // Whether the connection of a request that the HTTP server reads stays open after its
    // answer.
    static bool keepsAlive(const QTcpSocket *socket);
    // A blob upload of the sync calls (or an entry session's list of them), whose body may be
    // larger than other requests'.
    static bool isUpload(const RequestHead &head);
    static bool isConversion(const RequestHead &head);
    // A connection whose answer went out and that stays open: the next request comes here.
    void takeBack(QTcpSocket *socket);
    // The whole request was read and the service works on its answer, which may take long:
    // the connection waits for nothing from its peer until the answer is written.
    void answering(QTcpSocket *socket);

Q_SIGNALS:
    // The socket still holds the whole upgrade request, unread.
    void upgradeAccepted(QTcpSocket *socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // Where a connection is; every phase but the last three waits for the peer.
    enum class Phase { Hello, Head, Idle, Refused, Busy, Answering, Upgraded };
    struct Connection
    {
        QPointer<QSslSocket> socket;
        Phase phase;
        std::chrono::steady_clock::time_point since;
    };

    Connection *find(const QTcpSocket *socket);
    void enter(QSslSocket *socket, Phase phase);
    // Bytes went in or out: a connection under way has the whole deadline again.
    void progressed(QSslSocket *socket, bool incoming);
    void expire(QSslSocket *socket);
    // Closes the connection that has waited longest for its peer; false when none waits.
    bool closeLongestWaiting();
    void inspect(QSslSocket *socket);
    // A client that may still be sending (a head or a body) is read a while longer, so that
    // it gets to read the answer instead of a reset connection: a body it announced (the
    // request's whole length, head and body) as long as its bytes keep coming.
    enum class Linger { No, Yes };
    void refuse(QSslSocket *socket, const Reply &reply, Linger linger, qint64 announced = 0);
    void handOver(QSslSocket *socket, const RequestHead &head);
    void watch(QSslSocket *socket);

    QSslConfiguration m_tls;
    Limits m_limits;
    UpgradeCheck m_upgradeCheck;
    std::vector<Connection> m_connections;
    bool m_warnedFull = false;
};

} // namespace localcloud
