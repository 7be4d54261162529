// Connections that wait for their peer hold a place that clients need: they get little time,
// and when every place is taken the one that has waited longest makes room.

#include "notification-socket.h"
#include "pairing.h"
#include "raw-exchange.h"
#include "stall.h"

#include <gtest/gtest.h>

#include <QSslSocket>
#include <QTest>

#include <memory>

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

} // namespace
