// Connections that wait for their peer hold a place that clients need: they get little time,
// and when every place is taken the one that has waited longest makes room.

#include "notification-socket.h"
#include "pairing.h"
#include "raw-exchange.h"
#include "stall.h"

#include "gate.h"
#include "localcloud/testing/hello-flood.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace lctest;
using localcloud::testing::ServerOptions;

constexpr int StallWaitMs = 30000;

const QByteArray discoveryThenClose
    = "GET /discovery/v1/endpoints HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

// A connection that stalls as told; false when it did not get that far.
bool openStalledConnection(QSslSocket &socket, const Server &server, Stall stall)
{
    QSslConfiguration tls = server.sslConfiguration();
    tls.setCaCertificates(server.certificateAuthority());
    socket.setSslConfiguration(tls);
    if (stall == Stall::NoHello) {
        socket.connectToHost(server.host(), server.port());
        return socket.waitForConnected(StallWaitMs);
    }
    socket.connectToHostEncrypted(server.host(), server.port());
    return socket.waitForEncrypted(StallWaitMs);
}

bool isStillOpen(const QSslSocket &socket)
{
    return socket.state() == QAbstractSocket::ConnectedState;
}

TEST(LocalCloudWaitingConnection, stalledConnectionIsClosedAtItsDeadline)
{
    Server server;
    ServerOptions options;
    options.extraArguments = {"--hello-timeout", "1", "--head-timeout", "1"};
    ASSERT_TRUE(server.start(options)) << server.errorString().toStdString();
    for (const Stall stall : Stalls) {
        QSslSocket socket;
        ASSERT_TRUE(openStalledConnection(socket, server, stall)) << stallName(stall);
        // A byte now and then must not buy more time.
        qsizetype dripped = 0;
        const bool closed = QTest::qWaitFor(
            [&] {
                if (stall == Stall::DrippedHead && isStillOpen(socket))
                    socket.write(endlessHeadByte(dripped++));
                return !isStillOpen(socket);
            },
            StallWaitMs);
        EXPECT_TRUE(closed) << stallName(stall) << " after " << dripped << " bytes";
    }
    EXPECT_EQ(rawExchange(server, discoveryThenClose).status, 200);
}

TEST(LocalCloudWaitingConnection, helloThatWaitsForAHandshakePlaceIsNotCutForTheWait)
{
    const localcloud::Gate::Limits limits;
    const int helloDeadlineMs = int(limits.helloDeadline.count());
    Server server;
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const QByteArray hello = localcloud::testing::clientHello(server);
    ASSERT_FALSE(hello.isEmpty());

    // A client that pauses before its hello, well within its deadline.
    QSslSocket client;
    QSslConfiguration tls = server.sslConfiguration();
    tls.setCaCertificates(server.certificateAuthority());
    client.setSslConfiguration(tls);
    client.connectToHost(server.host(), server.port());
    ASSERT_TRUE(client.waitForConnected(StallWaitMs));
    QTest::qWait(helloDeadlineMs / 5);
    // Meanwhile this user's handshakes that the service serves at once all stall: each was
    // answered, so each holds its place until its own deadline, which ends after the
    // client's.
    std::vector<std::unique_ptr<QTcpSocket>> stalled;
    for (int index = 0; index < limits.handshakesPerUser; ++index) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(server.host(), server.port());
        ASSERT_TRUE(socket->waitForConnected(StallWaitMs)) << index;
        socket->write(hello);
        ASSERT_TRUE(socket->waitForReadyRead(StallWaitMs)) << "no answer to hello " << index;
        stalled.push_back(std::move(socket));
    }
    // Its hello waits for a place, which is the service's wait, not the client's, and then
    // it has its handshake; the stalled ones are still closed at their deadline.
    client.startClientEncryption();
    ASSERT_TRUE(client.waitForEncrypted(4 * StallWaitMs)) << client.errorString().toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::none_of(stalled.begin(), stalled.end(), [](const auto &socket) {
                return socket->state() == QAbstractSocket::ConnectedState;
            });
        },
        StallWaitMs));
    client.write(discoveryThenClose);
    QByteArray received;
    const QDeadlineTimer until(StallWaitMs);
    while (isStillOpen(client) && !until.hasExpired()) {
        client.waitForReadyRead(50);
        received += client.readAll();
    }
    received += client.readAll();
    EXPECT_TRUE(received.startsWith("HTTP/1.1 200")) << received.left(200).toStdString();
}

TEST(LocalCloudWaitingConnection, fullServiceClosesTheConnectionThatWaitedLongest)
{
    Server server;
    ServerOptions options;
    // Only the places decide here, not the deadlines.
    options.extraArguments
        = {"--max-connections", "3", "--hello-timeout", "600", "--head-timeout", "600"};
    ASSERT_TRUE(server.start(options)) << server.errorString().toStdString();
    PairedDevice device;
    {
        HttpsClient client(server.url(), server.sslConfiguration());
        device = pairDevice(server, client, QStringLiteral("desktop-1"));
    }
    ASSERT_FALSE(device.userToken.isEmpty());
    // The first to open, and signed in: never the one to make room. The pairing's connection,
    // if the service still holds it, waited longer than any below.
    NotificationSocket notifications(server, device.userToken);
    ASSERT_TRUE(notifications.waitConnected());
    QSslSocket first;
    ASSERT_TRUE(openStalledConnection(first, server, Stall::IdleAfterHandshake));
    QSslSocket second;
    ASSERT_TRUE(openStalledConnection(second, server, Stall::IdleAfterHandshake));

    const RawAnswer answer = rawExchange(server, discoveryThenClose, StallWaitMs);
    EXPECT_EQ(answer.status, 200) << answer.head.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !isStillOpen(first); }, StallWaitMs));
    EXPECT_TRUE(isStillOpen(second));
    EXPECT_FALSE(notifications.disconnected);
    EXPECT_EQ(notifications.socket.state(), QAbstractSocket::ConnectedState);
}

// Pieces of requests sent on one connection: each after a pause, or once the answer to the
// request before it is in.
struct Piece
{
    QByteArray bytes;
    int pauseMs = 0;
    bool afterAnswer = false;
};

qsizetype answersIn(const QByteArray &received)
{
    return received.count("HTTP/1.1 ");
}

// The statuses of the answers, once the service closed the connection.
std::vector<int> sendInPieces(const Server &server, const std::vector<Piece> &pieces, bool *closed)
{
    QSslSocket socket;
    if (!openStalledConnection(socket, server, Stall::IdleAfterHandshake))
        return {-1};
    QByteArray received;
    const auto readFor = [&](int ms) {
        const QDeadlineTimer until(ms);
        do {
            socket.waitForReadyRead(int(std::max<qint64>(1, until.remainingTime())));
            received += socket.readAll();
        } while (!until.hasExpired() && isStillOpen(socket));
    };
    for (const Piece &piece : pieces) {
        if (piece.afterAnswer) {
            const qsizetype before = answersIn(received);
            const QDeadlineTimer until(StallWaitMs);
            while (answersIn(received) == before && isStillOpen(socket) && !until.hasExpired()) {
                socket.waitForReadyRead(50);
                received += socket.readAll();
            }
        }
        if (piece.pauseMs > 0)
            readFor(piece.pauseMs);
        socket.write(piece.bytes);
        socket.waitForBytesWritten(StallWaitMs);
    }
    const QDeadlineTimer until(4 * StallWaitMs);
    while (isStillOpen(socket) && !until.hasExpired()) {
        socket.waitForReadyRead(50);
        received += socket.readAll();
    }
    received += socket.readAll();
    *closed = !isStillOpen(socket);
    std::vector<int> statuses;
    for (qsizetype at = received.indexOf("HTTP/1.1 "); at >= 0;
         at = received.indexOf("HTTP/1.1 ", at + 1))
        statuses.push_back(received.mid(at + 9, 3).toInt());
    return statuses;
}

TEST(LocalCloudWaitingConnection, connectionIsDroppedOnlyWhenItsPeerStops)
{
    // The request deadline, short so that each case outlasts it; the body below, of about 50
    // bytes, has it and 5 s more for the whole of it.
    constexpr int DeadlineMs = 2000;
    Server server;
    ServerOptions options;
    options.extraArguments = {"--request-timeout", QString::number(DeadlineMs / 1000),
                              "--head-timeout",    "10",
                              "--min-body-rate",   "10"};
    ASSERT_TRUE(server.start(options)) << server.errorString().toStdString();

    const QByteArray pairingBody = R"({"code":"abcdefgh","deviceDesc":"d","deviceID":"x"})";
    const QByteArray pairingHead = "POST /token/json/2/device/new HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                   "Content-Type: application/json\r\nConnection: close\r\n"
                                   "Content-Length: "
        + QByteArray::number(pairingBody.size()) + "\r\n\r\n";
    const int pairingStatus = rawExchange(server, pairingHead + pairingBody).status;
    ASSERT_NE(pairingStatus, 0);

    std::vector<Piece> trickledBody {{pairingHead}};
    constexpr int Trickles = 8;
    for (int index = 0; index < Trickles; ++index) {
        const qsizetype from = pairingBody.size() * index / Trickles;
        trickledBody.push_back(
            {pairingBody.sliced(from, pairingBody.size() * (index + 1) / Trickles - from),
             DeadlineMs / 4});
    }
    const QByteArray keptAlive = "GET /discovery/v1/endpoints HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const struct
    {
        const char *name;
        std::vector<Piece> pieces;
        std::vector<int> statuses;
    } rows[] = {
        {"a body in pieces, over two request deadlines", trickledBody, {pairingStatus}},
        {"a next request begun as the wait for it ends",
         {{keptAlive},
          {discoveryThenClose.first(20), 0, true},
          {discoveryThenClose.sliced(20), 2 * DeadlineMs}},
         {200, 200}},
        {"nothing more after an answer", {{keptAlive}}, {200}},
        {"a body that stops halfway",
         {{pairingHead}, {pairingBody.first(pairingBody.size() / 2)}},
         {}},
    };
    for (const auto &row : rows) {
        bool closed = false;
        EXPECT_EQ(sendInPieces(server, row.pieces, &closed), row.statuses) << row.name;
        EXPECT_TRUE(closed) << row.name;
    }
}

} // namespace

namespace {

// A head that announces a body, and then one byte of it now and then, as a peer that holds its
// place with as little as it can.
class TrickledBody
{
public:
    explicit TrickledBody(const Server &server)
    {
        m_open = openStalledConnection(m_socket, server, Stall::IdleAfterHandshake);
    }

    bool opened() const { return m_open; }
    // Sends the head and waits until the service asks for the body, which it does once it
    // read the head.
    bool begin()
    {
        trickle();
        QByteArray received;
        const QDeadlineTimer until(StallWaitMs);
        while (!received.contains("100 Continue") && isOpen() && !until.hasExpired()) {
            m_socket.waitForReadyRead(50);
            received += m_socket.readAll();
        }
        return received.contains("100 Continue");
    }
    // Sends the head, or the next byte of the body.
    void trickle()
    {
        if (!isStillOpen(m_socket))
            return;
        if (m_sent++ == 0)
            m_socket.write("POST /token/json/2/device/new HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "Content-Type: application/json\r\nExpect: 100-continue\r\n"
                           "Content-Length: 65536\r\n\r\n");
        else
            m_socket.write(" ");
        m_socket.flush();
    }
    bool isOpen() const { return isStillOpen(m_socket); }

private:
    QSslSocket m_socket;
    bool m_open = false;
    int m_sent = 0;
};

TEST(LocalCloudWaitingConnection, bodyThatTricklesIsClosedAtTheEndOfItsWholeDeadline)
{
    Server server;
    ServerOptions options;
    // A byte every 200 ms, well inside the request deadline each time; the whole body of
    // 64 KiB has 1 s and 1 s more.
    options.extraArguments = {"--request-timeout", "1", "--min-body-rate", "65536"};
    ASSERT_TRUE(server.start(options)) << server.errorString().toStdString();
    TrickledBody body(server);
    ASSERT_TRUE(body.opened());
    int trickles = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            body.trickle();
            ++trickles;
            QTest::qWait(200);
            return !body.isOpen();
        },
        StallWaitMs))
        << "still open after " << trickles << " bytes";
}

TEST(LocalCloudWaitingConnection, fullServiceClosesTheBodyThatLagsMost)
{
    Server server;
    ServerOptions options;
    // Only the places decide here, not the deadlines.
    options.extraArguments = {"--max-connections", "3",   "--request-timeout", "600",
                              "--hello-timeout",   "600", "--head-timeout",    "600"};
    ASSERT_TRUE(server.start(options)) << server.errorString().toStdString();
    std::vector<std::unique_ptr<TrickledBody>> bodies;
    for (int index = 0; index < 3; ++index) {
        bodies.push_back(std::make_unique<TrickledBody>(server));
        ASSERT_TRUE(bodies.back()->opened());
        ASSERT_TRUE(bodies.back()->begin());
    }
    // Each of them keeps its body coming, far below any client's pace; a client gets a place
    // once they lag a while.
    RawAnswer answer;
    int attempts = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto &body : bodies)
                body->trickle();
            ++attempts;
            answer = rawExchange(server, discoveryThenClose, 2000);
            return answer.status == 200;
        },
        StallWaitMs))
        << attempts << " attempts: " << answer.head.toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::count_if(bodies.begin(), bodies.end(),
                                 [](const auto &body) { return body->isOpen(); })
                < 3;
        },
        StallWaitMs));
}

} // namespace
