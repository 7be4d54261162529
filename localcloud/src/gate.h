#pragma once

// The TLS listener in front of the HTTP server. Each connection is encrypted here and its
// request head read from what it has buffered, without consuming it; then the connection is
// refused (a malformed head, a body that is too large or sent in chunks, a request or an
// upgrade that the checks turn down), handed to the WebSocket side (an accepted upgrade) or,
// once its whole body has arrived, handed to the HTTP server, which reads the same bytes
// again. So no body beyond the limit is ever held, none is read for a request that its head
// does not authorise, and upgrades can be refused with an HTTP status, which clients read as
// an authorisation error. The body of a blob upload is not held beyond a bound: the gate puts
// it in a spool as it arrives (a file of the incoming folder for all but short bodies) and
// hands the spool on (uploadReceived).
//
// A connection that stays open after an answer comes back here (takeBack) before its next
// request, so each request passes the gate. Pipelined requests are refused: the HTTP server
// would read them together with the one before.

#include "body-spool.h"
#include "peer-user.h"
#include "problem.h"
#include "request-head.h"
#include "server-tls-context.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>

#include <chrono>
#include <functional>
#include <memory>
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
        // From the connection to its TLS hello, from the start of its handshake to the end,
        // and from then to the end of its first request's head. A client sends each at once;
        // a peer that takes longer holds a place that others need. A hello that waits for a
        // handshake place waits for the service, not for its peer: that wait is not counted,
        // nor is a deadline's end while the peer's bytes wait for the service to read them.
        std::chrono::milliseconds helloDeadline {5000};
        std::chrono::milliseconds headDeadline {5000};
        // Once a request is under way: how long its body may stop arriving, or its answer stop
        // leaving, before the connection is dropped; the service's own work on an answer is
        // never cut short. Also how long a connection may wait for its next request after an
        // answer went out, and then the head deadline for a next request that began in time.
        std::chrono::milliseconds deadline {30000};
        // The slowest a body may arrive on the whole: a body of N bytes has the deadline above
        // and N / minBodyRate seconds more from the end of its head, however steadily it
        // trickles in. A body more than a second behind that rate has waited for its peer,
        // as a connection in its handshake, its head or between requests has.
        qint64 minBodyRate = 64 * 1024;
        // Requests on one connection; the last one's answer closes it.
        int maxRequestsPerConnection = 100;
        // Open connections, notification sockets included. When they are all open, a new one
        // takes the place of the one that has waited longest for its peer (in its handshake,
        // its head, between requests, or since its body fell behind); when none waits, the
        // new one is closed.
        int maxConnections = 256;
        // New connections taken in one turn of the event loop, before the connections under
        // way have theirs.
        int acceptsPerTurn = 16;
        // TLS handshakes under way at once, in all and for one user of the machine (the owner
        // of the connecting socket): from the hello, which costs the service a key exchange
        // and a signature, to the end of the handshake. A connection whose hello comes beyond
        // these waits, the hello unread, for one of that user's handshakes to end, the users
        // with the fewest under way first; each handshake that holds a place ends by its
        // deadline. So a user whose connections stall in their handshakes holds up only their
        // own.
        int maxHandshakes = 64;
        int handshakesPerUser = 8;
    };

    // The refusal of a WebSocket upgrade, or none to accept it.
    using UpgradeCheck = std::function<std::optional<Reply>(const RequestHead &)>;
    // The refusal of a request with a body, from its head alone (a missing or wrong token), or
    // none to read its body.
    using RequestCheck = std::function<std::optional<Reply>(const RequestHead &)>;

    Gate(QSslConfiguration tls, Limits limits, UpgradeCheck upgradeCheck,
         QObject *parent = nullptr);

    int connectionCount();
    void setRequestCheck(RequestCheck check) { m_requestCheck = std::move(check); }
    // Where the bodies of blob uploads are written; a folder of the data folder's file
    // system, so that a stored blob is moved, not copied.
    void setUploadFolder(const QString &folder) { m_uploadFolder = folder; }

    // Whether the connection of a request that the HTTP server reads stays open after its
    // answer.
    static bool keepsAlive(const QTcpSocket *socket);
    // The user of this machine who owns the peer's socket of a connection made here; none
    // when the kernel did not name one.
    static std::optional<uid_t> peerUser(const QTcpSocket *socket);
    // A blob upload of the sync calls (or an entry session's list of them), whose body may be
    // larger than other requests'.
    static bool isUpload(const RequestHead &head);
    // Of those, the ones that carry one blob, whose body goes to a file (uploadReceived).
    static bool isBlobUpload(const RequestHead &head);
    static bool isConversion(const RequestHead &head);
    // A connection whose answer went out and that stays open: the next request comes here.
    void takeBack(QTcpSocket *socket);
    // The whole request was read and the service works on its answer, which may take long:
    // the connection waits for nothing from its peer until the answer is written.
    void answering(QTcpSocket *socket);

Q_SIGNALS:
    // The socket still holds the whole upgrade request, unread.
    void upgradeAccepted(QTcpSocket *socket);
    // The whole body of a blob upload is in the spool, which the receiver may keep; it
    // answers on the socket, then or later, and then gives it back (takeBack) or closes it.
    void uploadReceived(QTcpSocket *socket, const localcloud::RequestHead &head,
                        std::shared_ptr<localcloud::BodySpool> body);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    using Clock = std::chrono::steady_clock;
    // Where a connection is; every phase but the last three waits for the peer, and Body does
    // once it fell behind. A queued connection waits for a handshake place of its user.
    enum class Phase { Queued, Hello, Head, Idle, Refused, Body, Busy, Answering, Upgraded };
    // The owner of the peer's socket; Unknown for all that the kernel does not name.
    using User = uid_t;
    static constexpr User UnknownUser = User(-1);
    struct Connection
    {
        QPointer<QSslSocket> socket;
        Phase phase;
        Clock::time_point since;
        User user = UnknownUser;
        // Of a request whose body is on its way: the head, its length, the body's length and
        // the spool of a blob upload.
        std::optional<RequestHead> head {};
        qint64 headBytes = 0;
        qint64 bodyBytes = 0;
        std::shared_ptr<BodySpool> spool {};
    };

    Connection *find(const QTcpSocket *socket);
    void enter(QSslSocket *socket, Phase phase);
    // Bytes went in or out: a connection under way has the whole deadline again.
    void progressed(QSslSocket *socket, bool incoming);
    void expire(QSslSocket *socket);
    // Closes the connection that has waited longest for its peer, of the user who holds the
    // most connections among those that have one waiting; false when none waits.
    bool closeLongestWaiting();
    bool isLive(const Connection &connection) const;
    // Starts the handshakes of queued connections while there are places for them, the users
    // with the fewest under way first; later, when asked from inside a socket's signal.
    void startHandshakes();
    void startHandshakesLater();
    // Since when the connection waits for its peer; none while it does not.
    std::optional<Clock::time_point> waitingSince(const Connection &connection,
                                                  Clock::time_point now) const;
    qint64 bodyReceived(const Connection &connection) const;
    Clock::time_point bodyDeadline(const Connection &connection) const;
    void inspect(QSslSocket *socket);
    // A WebSocket upgrade, handed to its service once its head passes the check.
    void acceptUpgrade(QSslSocket *socket, const RequestHead &head);
    // Waits for the rest of the body, or writes it to the spool, before the request goes on.
    void receiveBody(QSslSocket *socket, const RequestHead &head, qint64 headBytes,
                     qint64 bodyBytes);
    void continueBody(QSslSocket *socket);
    // Counts the request on its connection and whether the connection stays open after it.
    void countRequest(QSslSocket *socket, const RequestHead &head);
    // A client that may still be sending (a head or a body) is read a while longer, so that
    // it gets to read the answer instead of a reset connection: a body it announced (the
    // request's whole length, head and body) as long as its bytes keep coming, up to the
    // bound; one announced beyond the bound is left unread.
    // A refused request whose body is not wanted leaves it unread: the answer goes out, and
    // the connection closes a little later, before it has cost more than its kernel buffers.
    enum class Linger { No, Yes, Unread };
    static constexpr qint64 MaxLingerBytes = 16 * 1024 * 1024;
    void refuse(QSslSocket *socket, const Reply &reply, Linger linger, qint64 announced = 0,
                qint64 bound = MaxLingerBytes);
    void handOver(QSslSocket *socket, const RequestHead &head);
    void watch(QSslSocket *socket);

    ServerTlsContext m_tls;
    PeerUsers m_users;
    Limits m_limits;
    UpgradeCheck m_upgradeCheck;
    RequestCheck m_requestCheck;
    QString m_uploadFolder;
    std::vector<Connection> m_connections;
    bool m_warnedFull = false;
    int m_acceptedThisTurn = 0;
    bool m_handshakesPending = false;
};

} // namespace localcloud
