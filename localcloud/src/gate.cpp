#include "gate.h"

#include "body-spool.h"
#include "localcloud-log.h"
#include "routes.h"

#include "filesystem/read-up-to.h"

#include <QTimer>

#include <algorithm>
#include <memory>
#include <unordered_map>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace localcloud {

namespace {

// How long a refused connection that may still be sending is read, after the last bytes of a
// body it announced.
constexpr std::chrono::milliseconds LingerTime {1000};
// Of a refused body that no token vouches for: a client of such a call sends a few hundred
// bytes, and reading more would only cost the service.
constexpr qint64 MaxStrangerLingerBytes = 256 * 1024;
// How far a body may lag behind the lowest rate before its connection counts as waiting.
constexpr std::chrono::milliseconds BodyLag {1000};
// Of a body on its way to a file: what is decrypted ahead of the writes.
constexpr qint64 SpoolBufferBytes = 256 * 1024;

constexpr const char *KeepAliveProperty = "localcloud.keepAlive";
constexpr const char *ServedProperty = "localcloud.served";
constexpr const char *PeerUserProperty = "localcloud.peerUser";

QTimer *deadlineOf(const QObject *socket)
{
    return socket->findChild<QTimer *>(QStringLiteral("deadline"));
}

void restartDeadline(const QObject *socket, std::chrono::milliseconds deadline)
{
    if (QTimer *timer = deadlineOf(socket))
        timer->start(deadline);
}

// For a body that is not all here yet. A client's TCP holds back the last piece of a body
// smaller than a segment until what it sent before is acknowledged, and this side's kernel
// holds its acknowledgement back, up to 40 ms, for an answer to carry it; the answer comes
// only after the body. Every upload whose body ended that way waited the 40 ms: most of the
// root schemas that a batch of new documents puts up. The kernel turns the option off again
// by itself, so it is set at each read of an unfinished body.
void acknowledgeAtOnce(const QSslSocket *socket)
{
    const int on = 1;
    ::setsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

// Bytes from the peer that the kernel holds and this process has not read yet.
int unreadBytes(const QSslSocket *socket)
{
    int count = 0;
    return ::ioctl(int(socket->socketDescriptor()), FIONREAD, &count) == 0 ? count : 0;
}

// Bytes from the peer, read or not.
bool hasArrived(const QSslSocket *socket)
{
    return socket->bytesAvailable() > 0 || unreadBytes(socket) > 0;
}

// A disk without room is said as such, so that a client can tell the person the truth; any
// other failure of the folder (removed, unreadable) is the cloud's own.
Reply uploadNotTaken(bool outOfRoom)
{
    if (outOfRoom)
        return problemReply(507, "storage/full", "Insufficient storage",
                            "the cloud has no room for the upload");
    return problemReply(500, "storage/write-failed", "Internal server error",
                        "the upload could not be taken");
}

bool hasUnsentAnswer(const QSslSocket *socket)
{
    return socket->bytesToWrite() > 0 || socket->encryptedBytesToWrite() > 0;
}

// A deadline can fire when this process was too busy to see what its peer did meanwhile, as
// on a loaded machine: the bytes the peer sent wait unread, or the peer took everything that
// was written while more waits here.
bool peerKeptUp(const QSslSocket *socket)
{
    if (unreadBytes(socket) > 0)
        return true;
    int unsent = 0;
    return hasUnsentAnswer(socket)
        && ::ioctl(int(socket->socketDescriptor()), SIOCOUTQ, &unsent) == 0 && unsent == 0;
}

} // namespace

Gate::Gate(QSslConfiguration tls, Limits limits, UpgradeCheck upgradeCheck, QObject *parent)
    : QTcpServer(parent),
      m_tls(std::move(tls)),
      m_limits(limits),
      m_upgradeCheck(std::move(upgradeCheck))
{
    // Connections that the service has not taken yet wait in the kernel; once it holds no
    // more, it drops new ones unanswered, and their clients try again only a second later. A
    // flood that connects as fast as it is closed keeps hundreds there; a new connection costs
    // the service little until its handshake starts. The kernel's net.core.somaxconn bounds it.
    setListenBacklogSize(4096);
}

int Gate::connectionCount()
{
    std::erase_if(m_connections,
                  [this](const Connection &connection) { return !isLive(connection); });
    return int(m_connections.size());
}

Gate::Connection *Gate::find(const QTcpSocket *socket)
{
    const auto found = std::find_if(
        m_connections.begin(), m_connections.end(),
        [socket](const Connection &connection) { return connection.socket == socket; });
    return found == m_connections.end() ? nullptr : &*found;
}

void Gate::enter(QSslSocket *socket, Phase phase)
{
    if (Connection *connection = find(socket)) {
        connection->phase = phase;
        connection->since = std::chrono::steady_clock::now();
    }
}

void Gate::progressed(QSslSocket *socket, bool incoming)
{
    const Connection *connection = find(socket);
    if (!connection)
        return;
    switch (connection->phase) {
    case Phase::Body: {
        // The whole body has its own end, which progress does not move.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            bodyDeadline(*connection) - Clock::now());
        restartDeadline(socket, std::clamp(left, std::chrono::milliseconds(0), m_limits.deadline));
        break;
    }
    case Phase::Busy:
        restartDeadline(socket, m_limits.deadline);
        break;
    case Phase::Answering:
    case Phase::Idle:
        // Bytes of a next request are bounded by the head deadline instead; the wait for it
        // starts when the last byte of the answer before has left.
        if (!incoming)
            restartDeadline(socket, m_limits.deadline);
        break;
    default:
        break;
    }
}

void Gate::expire(QSslSocket *socket)
{
    const Connection *connection = find(socket);
    const Phase phase = connection ? connection->phase : Phase::Refused;
    if (phase == Phase::Idle) {
        if (hasArrived(socket)) {
            // The next request began in time: it has what a first one has for its head.
            enter(socket, Phase::Head);
            restartDeadline(socket, m_limits.headDeadline);
            if (socket->bytesAvailable() > 0)
                inspect(socket);
            return;
        }
        if (!hasUnsentAnswer(socket)) {
            // Closed in order, so that the client sees the end before it reuses the
            // connection, as far as it can.
            LOG_DEBUG(lcLocalCloudGate, "closing a connection that waited for its next request");
            enter(socket, Phase::Refused);
            // A request that comes while the close goes out is not read.
            socket->disconnect(this);
            connect(socket, &QAbstractSocket::disconnected, this,
                    [socket] { socket->deleteLater(); });
            socket->disconnectFromHost();
            return;
        }
    }
    if (phase == Phase::Queued && hasArrived(socket)) {
        // Its hello came and waits for a handshake place: the wait is the service's, not the
        // peer's. Its handshake has the whole deadline once it starts.
        restartDeadline(socket, m_limits.helloDeadline);
        return;
    }
    if (phase == Phase::Body && Clock::now() >= bodyDeadline(*connection)) {
        LOG_DEBUG(lcLocalCloudGate, "dropping a connection whose body came too slowly");
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A handshake or a head whose bytes wait for the service to read them, or whose answer
    // waits for the service to write it, has waited for the service's turn, as on a service
    // busy with many downloads; one whose peer sent nothing has not.
    if ((phase == Phase::Hello || phase == Phase::Head || phase == Phase::Idle
         || phase == Phase::Body || phase == Phase::Busy || phase == Phase::Answering)
        && peerKeptUp(socket)) {
        if (phase == Phase::Body)
            progressed(socket, true);
        else
            restartDeadline(socket,
                            phase == Phase::Hello      ? m_limits.helloDeadline
                                : phase == Phase::Head ? m_limits.headDeadline
                                                       : m_limits.deadline);
        return;
    }
    LOG_DEBUG(lcLocalCloudGate, "dropping a connection that took too long");
    socket->abort();
    socket->deleteLater();
    startHandshakesLater();
}

qint64 Gate::bodyReceived(const Connection &connection) const
{
    if (connection.spool)
        return connection.spool->received();
    return connection.socket
        ? std::max<qint64>(0, connection.socket->bytesAvailable() - connection.headBytes)
        : 0;
}

Gate::Clock::time_point Gate::bodyDeadline(const Connection &connection) const
{
    return connection.since + m_limits.deadline
        + std::chrono::milliseconds(connection.bodyBytes * 1000 / m_limits.minBodyRate);
}

std::optional<Gate::Clock::time_point> Gate::waitingSince(const Connection &connection,
                                                          Clock::time_point now) const
{
    switch (connection.phase) {
    case Phase::Queued:
    case Phase::Hello:
    case Phase::Head:
    case Phase::Idle:
    case Phase::Refused:
        return connection.since;
    case Phase::Body: {
        // Where the lowest rate would have had the bytes that came so far, and a little more:
        // a body that trickles fell behind early, one that comes at a client's pace never.
        const auto behind = connection.since + BodyLag
            + std::chrono::milliseconds(bodyReceived(connection) * 1000 / m_limits.minBodyRate);
        if (behind <= now)
            return behind;
        return std::nullopt;
    }
    case Phase::Busy:
    case Phase::Answering:
    case Phase::Upgraded:
        break;
    }
    return std::nullopt;
}

bool Gate::closeLongestWaiting()
{
    // By the start of the phase, not of the connection: a client that moves on from its
    // handshake at once goes to the back, a peer that stalls stays where it is. And of the
    // user who holds the most, so that one who opens connection after connection closes
    // their own, never another's: among one user's, how a peer behaves is all that tells a
    // client from a squatter.
    const Clock::time_point now = Clock::now();
    std::unordered_map<User, int> held;
    for (const Connection &connection : m_connections) {
        if (isLive(connection))
            ++held[connection.user];
    }
    auto longest = m_connections.end();
    std::optional<Clock::time_point> longestSince;
    int longestHeld = 0;
    for (auto connection = m_connections.begin(); connection != m_connections.end(); ++connection) {
        const std::optional<Clock::time_point> since = waitingSince(*connection, now);
        if (!since)
            continue;
        const int userHeld = held[connection->user];
        if (!longestSince || userHeld > longestHeld
            || (userHeld == longestHeld && *since < *longestSince)) {
            longest = connection;
            longestSince = since;
            longestHeld = userHeld;
        }
    }
    if (longest == m_connections.end())
        return false;
    QSslSocket *socket = longest->socket;
    m_connections.erase(longest);
    LOG_DEBUG(lcLocalCloudGate, "closing the connection that waited longest");
    socket->abort();
    socket->deleteLater();
    startHandshakesLater();
    return true;
}

bool Gate::isLive(const Connection &connection) const
{
    // An aborted socket lingers until its deletion, without its descriptor.
    return connection.socket && connection.socket->state() != QAbstractSocket::UnconnectedState;
}

void Gate::startHandshakesLater()
{
    if (std::exchange(m_handshakesPending, true))
        return;
    QTimer::singleShot(0, this, [this] { startHandshakes(); });
}

void Gate::startHandshakes()
{
    m_handshakesPending = false;
    std::unordered_map<User, int> underWay;
    int total = 0;
    for (const Connection &connection : m_connections) {
        if (connection.phase == Phase::Hello && isLive(connection)) {
            ++underWay[connection.user];
            ++total;
        }
    }
    while (total < m_limits.maxHandshakes) {
        // The oldest of the user with the fewest under way.
        const Connection *next = nullptr;
        for (const Connection &connection : m_connections) {
            // One that sent nothing yet costs nothing, and takes no place until it does.
            if (connection.phase != Phase::Queued || !isLive(connection)
                || underWay[connection.user] >= m_limits.handshakesPerUser
                || !hasArrived(connection.socket))
                continue;
            if (!next || underWay[connection.user] < underWay[next->user])
                next = &connection;
        }
        if (!next)
            return;
        ++underWay[next->user];
        ++total;
        QSslSocket *socket = next->socket;
        enter(socket, Phase::Hello);
        restartDeadline(socket, m_limits.helloDeadline);
        m_tls.startServerEncryption(socket);
    }
}

void Gate::incomingConnection(qintptr descriptor)
{
    // QTcpServer accepts until the kernel has no more; a peer that connects as fast as it is
    // accepted would keep the service accepting, and closing those that wait longest, while
    // no handshake goes on. A few at a time, then the rest of the work.
    if (++m_acceptedThisTurn == m_limits.acceptsPerTurn) {
        // Pausing alone stops only the next turn's accepting: the turn's own goes on while
        // the kernel has connections, which a flood refills as fast as they are closed. The
        // server's loop ends once as many as it may hold wait to be taken, and none may.
        const int pending = maxPendingConnections();
        setMaxPendingConnections(0);
        pauseAccepting();
        QTimer::singleShot(0, this, [this, pending] {
            m_acceptedThisTurn = 0;
            setMaxPendingConnections(pending);
            resumeAccepting();
        });
    }
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(int(descriptor));
        delete socket;
        return;
    }
    const User user = m_users.ownerOfPeer(descriptor).value_or(UnknownUser);
    if (connectionCount() >= m_limits.maxConnections) {
        const bool placed = closeLongestWaiting();
        if (!std::exchange(m_warnedFull, true)) {
            LOG_WARNING(lcLocalCloudGate, "{} connections are open; {}", m_limits.maxConnections,
                        placed ? "closing those that wait longest for their peer"
                               : "none waits for its peer, closing new ones");
        }
        if (!placed) {
            socket->abort();
            socket->deleteLater();
            return;
        }
    } else {
        m_warnedFull = false;
    }
    m_connections.push_back({socket, Phase::Queued, Clock::now(), user});
    // However a connection ends, what it held goes with it, an upload's file above all, and
    // not only when the next connection comes.
    connect(socket, &QObject::destroyed, this, [this] {
        std::erase_if(m_connections,
                      [](const Connection &connection) { return !connection.socket; });
    });
    if (user != UnknownUser)
        socket->setProperty(PeerUserProperty, uint(user));
    // Beyond a whole request nothing needs buffering; the kernel holds the rest back.
    socket->setReadBufferSize(m_limits.maxHeadBytes + m_limits.maxBodyBytes + 1024);

    auto *deadline = new QTimer(socket);
    deadline->setObjectName(QStringLiteral("deadline"));
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, socket] { expire(socket); });
    // With the timer as their context, these outlast the handing over of the socket.
    connect(socket, &QIODevice::readyRead, deadline, [this, socket] { progressed(socket, true); });
    connect(socket, &QSslSocket::encryptedBytesWritten, deadline,
            [this, socket] { progressed(socket, false); });
    deadline->start(m_limits.helloDeadline);

    connect(socket, &QSslSocket::encrypted, this, [this, socket] {
        // The first bytes of the request may have come, and been seen, before this.
        const Connection *connection = find(socket);
        if (!connection || connection->phase != Phase::Hello)
            return;
        enter(socket, Phase::Head);
        restartDeadline(socket, m_limits.headDeadline);
        startHandshakesLater();
        inspect(socket);
    });
    connect(socket, &QSslSocket::sslErrors, this, [](const QList<QSslError> &errors) {
        LOG_DEBUG(lcLocalCloudGate, "TLS handshake failed: {}",
                  errors.isEmpty() ? QString() : errors.front().errorString());
    });
    watch(socket);
    startHandshakes();
}

void Gate::watch(QSslSocket *socket)
{
    // Every connection made here has the gate as its context, so that handing the socket on
    // ends them all at once.
    connect(socket, &QIODevice::readyRead, this, [this, socket] {
        if (socket->isEncrypted())
            inspect(socket);
        else if (const Connection *connection = find(socket);
                 connection && connection->phase == Phase::Queued)
            // Its hello came: it wants a place.
            startHandshakesLater();
    });
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
        socket->deleteLater();
        // A handshake may have ended with it.
        startHandshakesLater();
    });
}

bool Gate::isUpload(const RequestHead &head)
{
    // An entry session lists every file of a document, which can be thousands.
    return isBlobUpload(head) || isCall(cloudcalls::gentreeEntrySession, head);
}

bool Gate::isBlobUpload(const RequestHead &head)
{
    return isCall(cloudcalls::syncPutFile, head) || isCall(cloudcalls::gentreePutFile, head);
}

bool Gate::isConversion(const RequestHead &head)
{
    return isCall(cloudcalls::convertHandwriting, head);
}

bool Gate::keepsAlive(const QTcpSocket *socket)
{
    return socket->property(KeepAliveProperty).toBool();
}

std::optional<uid_t> Gate::peerUser(const QTcpSocket *socket)
{
    const QVariant user = socket->property(PeerUserProperty);
    if (!user.isValid())
        return std::nullopt;
    return uid_t(user.toUInt());
}

void Gate::takeBack(QTcpSocket *tcpSocket)
{
    auto *socket = qobject_cast<QSslSocket *>(tcpSocket);
    if (!socket || socket->parent() != this) {
        tcpSocket->disconnectFromHost();
        return;
    }
    enter(socket, Phase::Idle);
    restartDeadline(socket, m_limits.deadline);
    // An upload before may have lifted the bound.
    socket->setReadBufferSize(m_limits.maxHeadBytes + m_limits.maxBodyBytes + 1024);
    watch(socket);
    // Not from inside the HTTP server's handling of the request before.
    QTimer::singleShot(0, socket, [this, socket] {
        if (socket->bytesAvailable() > 0)
            inspect(socket);
    });
}

void Gate::answering(QTcpSocket *tcpSocket)
{
    auto *socket = qobject_cast<QSslSocket *>(tcpSocket);
    if (!socket || socket->parent() != this)
        return;
    enter(socket, Phase::Answering);
    if (QTimer *timer = deadlineOf(socket))
        timer->stop();
}

void Gate::inspect(QSslSocket *socket)
{
    if (const Connection *connection = find(socket);
        connection && connection->phase == Phase::Body) {
        continueBody(socket);
        return;
    }
    const QByteArray buffered = socket->peek(m_limits.maxHeadBytes + 1);
    const qsizetype length = headLength(buffered);
    if (length < 0 || length > m_limits.maxHeadBytes) {
        if (std::optional<Reply> refusal = refuseIncompleteHead(
                QByteArrayView(buffered).first(std::min(buffered.size(), m_limits.maxHeadBytes)))) {
            refuse(socket, *refusal, Linger::No);
            return;
        }
        if (buffered.size() > m_limits.maxHeadBytes) {
            refuse(socket,
                   problemReply(431, "request/header-too-large", "Request header fields too large",
                                "the request head is limited to "
                                    + std::to_string(m_limits.maxHeadBytes) + " bytes"),
                   Linger::Yes);
        }
        return;
    }
    const auto head = parseRequestHead(QByteArrayView(buffered).first(length));
    if (!head) {
        refuse(socket, head.unwrap_error_as(), Linger::No);
        return;
    }
    if (head->isWebSocketUpgrade()) {
        acceptUpgrade(socket, head.unwrap_as());
        return;
    }
    const auto body = bodyLength(head.unwrap_as(),
                                 isUpload(head.unwrap_as())           ? m_limits.maxUploadBytes
                                     : isConversion(head.unwrap_as()) ? m_limits.maxStrokeBytes
                                                                      : m_limits.maxBodyBytes);
    // Whoever the service does not know is refused on the head, the body unread, whatever size
    // it announced: only a known client has a refused body read for it.
    if ((!body || body.unwrap_as() > 0) && m_requestCheck) {
        if (std::optional<Reply> refusal = m_requestCheck(head.unwrap_as())) {
            refuse(socket, *refusal, Linger::Unread);
            return;
        }
    }
    if (!body) {
        // A client that sends its whole body before it reads an answer (Qt's network access
        // does) sees the refusal of a body too large only once it has sent that body.
        const qint64 announced = body.unwrap_error_as().status == 413
            ? length + head->field("content-length").value_or("0").toLongLong()
            : 0;
        // The calls that carry a blob or strokes passed the token check above: their client
        // is known, and has its body read whole to see the refusal.
        const qint64 bound = isUpload(head.unwrap_as()) || isConversion(head.unwrap_as())
            ? std::max(MaxLingerBytes, announced)
            : MaxStrangerLingerBytes;
        refuse(socket, body.unwrap_error_as(), Linger::Yes, announced, bound);
        return;
    }
    if (const std::optional<QByteArray> expectation = head->field("expect")) {
        if (expectation->compare("100-continue", Qt::CaseInsensitive) != 0) {
            refuse(socket,
                   problemReply(417, "request/expectation-failed", "Expectation failed",
                                "only 100-continue is understood"),
                   Linger::Yes);
            return;
        }
        // Only while the client still waits for it.
        if (body.unwrap_as() > 0 && buffered.size() == length)
            socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    if (socket->bytesAvailable() > length + body.unwrap_as()) {
        refuse(socket,
               problemReply(400, "request/pipelined", "Bad request",
                            "send the next request after the answer to this one"),
               Linger::No);
        return;
    }
    if (isBlobUpload(head.unwrap_as()) || socket->bytesAvailable() < length + body.unwrap_as()) {
        receiveBody(socket, head.unwrap_as(), length, body.unwrap_as());
        return;
    }
    handOver(socket, head.unwrap_as());
}

void Gate::acceptUpgrade(QSslSocket *socket, const RequestHead &head)
{
    // The HTTP server keeps state for each request it read on a connection, and drops it
    // only through the connection's signals, which the WebSocket side takes over: an
    // upgrade must come first.
    if (socket->property(ServedProperty).toInt() > 0) {
        refuse(socket,
               problemReply(400, "request/upgrade-not-first", "Bad request",
                            "upgrade on a new connection"),
               Linger::No);
        return;
    }
    if (std::optional<Reply> refusal = m_upgradeCheck(head)) {
        refuse(socket, *refusal, Linger::No);
        return;
    }
    socket->disconnect(this);
    delete deadlineOf(socket);
    enter(socket, Phase::Upgraded);
    Q_EMIT upgradeAccepted(socket);
}

void Gate::receiveBody(QSslSocket *socket, const RequestHead &head, qint64 headBytes,
                       qint64 bodyBytes)
{
    std::shared_ptr<BodySpool> spool;
    if (isBlobUpload(head)) {
        spool = BodySpool::open(m_uploadFolder, bodyBytes);
        if (!spool) {
            refuse(socket, uploadNotTaken(BodySpool::lastOpenRanOutOfRoom()), Linger::Unread);
            return;
        }
    }
    // Before the socket is read: reading it can report the bytes after the head at once.
    enter(socket, Phase::Body);
    Connection *connection = find(socket);
    if (!connection)
        return;
    connection->head = head;
    connection->headBytes = spool ? 0 : headBytes;
    connection->bodyBytes = bodyBytes;
    connection->spool = std::move(spool);
    if (connection->spool) {
        // The head is read from here on; the body goes to the file a piece at a time.
        socket->setReadBufferSize(SpoolBufferBytes);
        socket->skip(headBytes);
    } else {
        // The HTTP server reads the whole request at once, so all of it is buffered first; a
        // read buffer smaller than the request would stall the socket. The length was checked
        // against the limit.
        socket->setReadBufferSize(
            std::max<qint64>(socket->readBufferSize(), headBytes + bodyBytes + 1024));
    }
    progressed(socket, true);
    continueBody(socket);
}

void Gate::continueBody(QSslSocket *socket)
{
    Connection *connection = find(socket);
    if (!connection || connection->phase != Phase::Body)
        return;
    if (!connection->spool) {
        if (socket->bytesAvailable() < connection->headBytes + connection->bodyBytes) {
            acknowledgeAtOnce(socket);
            return;
        }
        const RequestHead head = std::move(*connection->head);
        connection->head.reset();
        if (socket->bytesAvailable() > connection->headBytes + connection->bodyBytes) {
            refuse(socket,
                   problemReply(400, "request/pipelined", "Bad request",
                                "send the next request after the answer to this one"),
                   Linger::No);
            return;
        }
        handOver(socket, head);
        return;
    }
    const std::shared_ptr<BodySpool> spool = connection->spool;
    const qint64 wanted = spool->length() - spool->received();
    if (socket->bytesAvailable() > wanted) {
        refuse(socket,
               problemReply(400, "request/pipelined", "Bad request",
                            "send the next request after the answer to this one"),
               Linger::No);
        return;
    }
    if (!spool->append(pefs::readUpTo(*socket, wanted))) {
        refuse(socket, uploadNotTaken(spool->ranOutOfRoom()), Linger::Unread);
        return;
    }
    if (!spool->isComplete()) {
        acknowledgeAtOnce(socket);
        return;
    }
    const RequestHead head = std::move(*connection->head);
    connection->head.reset();
    connection->spool.reset();
    if (!spool->finish()) {
        refuse(socket, uploadNotTaken(spool->ranOutOfRoom()), Linger::No);
        return;
    }
    // The receiver answers; until it gives the socket back nothing more is read from it.
    socket->disconnect(this);
    countRequest(socket, head);
    enter(socket, Phase::Answering);
    if (QTimer *timer = deadlineOf(socket))
        timer->stop();
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    Q_EMIT uploadReceived(socket, head, spool);
}

void Gate::countRequest(QSslSocket *socket, const RequestHead &head)
{
    const int served = socket->property(ServedProperty).toInt() + 1;
    socket->setProperty(ServedProperty, served);
    const std::optional<QByteArray> connection = head.field("connection");
    socket->setProperty(KeepAliveProperty,
                        head.version == "HTTP/1.1" && served < m_limits.maxRequestsPerConnection
                            && !(connection && connection->toLower().split(',').contains("close")));
}

void Gate::handOver(QSslSocket *socket, const RequestHead &head)
{
    socket->disconnect(this);
    countRequest(socket, head);
    enter(socket, Phase::Busy);
    restartDeadline(socket, m_limits.deadline);
    addPendingConnection(socket);
    // The server listens to the socket from now on, but the head arrived before; its bytes
    // are still buffered, unread.
    Q_EMIT socket->readyRead();
}

void Gate::refuse(QSslSocket *socket, const Reply &reply, Linger linger, qint64 announced,
                  qint64 bound)
{
    LOG_DEBUG(lcLocalCloudGate, "refusing a request with {}", reply.status);
    enter(socket, Phase::Refused);
    socket->disconnect(this);
    socket->write(serializeReply(reply));
    connect(socket, &QAbstractSocket::disconnected, this, [socket] { socket->deleteLater(); });
    if (linger == Linger::No) {
        socket->disconnectFromHost();
        return;
    }
    // A body beyond the bound would be read in vain: its client loses the answer to the close
    // at the bound all the same, and an endless body must not keep the service decrypting.
    if (linger == Linger::Yes && announced > bound)
        linger = Linger::Unread;
    if (linger == Linger::Unread) {
        // Without a close of our own: that would reset the connection over the unread body,
        // and the peer might lose the answer with it.
        socket->setReadBufferSize(1);
        QTimer::singleShot(LingerTime, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        return;
    }
    // The pause below bounds the wait from now on: a body that keeps coming may take longer
    // than the head's deadline.
    if (QTimer *timer = deadlineOf(socket))
        timer->stop();
    auto *pause = new QTimer(socket);
    pause->setSingleShot(true);
    connect(pause, &QTimer::timeout, socket, [socket] { socket->disconnectFromHost(); });
    auto drained = std::make_shared<qint64>(socket->readAll().size());
    if (*drained >= bound) {
        socket->disconnectFromHost();
        return;
    }
    // Only a body that was announced may take longer than the linger time in all: other
    // refused bytes, such as a head that never ends, get no more time for trickling in.
    const bool body = announced > 0;
    connect(socket, &QIODevice::readyRead, this, [socket, drained, bound, pause, body] {
        *drained += socket->readAll().size();
        if (*drained >= bound)
            socket->disconnectFromHost();
        else if (body)
            pause->start(LingerTime);
    });
    pause->start(LingerTime);
}

} // namespace localcloud
