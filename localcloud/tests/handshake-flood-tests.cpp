// Real clients beside a flood of TLS handshakes that another user of the machine sends from
// several threads: hundreds of connections that send a ClientHello and stall in their
// handshake, and more that go once it is answered and come again. Each real client makes a
// whole signed request, as the program does, and must be answered, never reset. How fast it
// is answered is the benchmark's to measure (bench/localcloud).

#include "pairing.h"

#include "localcloud/testing/hello-flood.h"
#include "localcloud/testing/server.h"

#include <gtest/gtest.h>

#include <QTest>

#include <iostream>
#include <memory>
#include <vector>

namespace {

using localcloud::testing::answerOnNewConnection;
using localcloud::testing::HelloFlood;
using localcloud::testing::NewConnectionAnswer;
using localcloud::testing::Server;

// A signed request of the program's, on a connection of its own.
QByteArray signedRequest(const QByteArray &token)
{
    return "GET /sync/v4/root HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token
        + "\r\nConnection: close\r\n\r\n";
}

TEST(LocalCloudHandshakeFlood, realClientsAreAnsweredBesideAFloodOfStalledAndRepeatedHellos)
{
    Server server;
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    lctest::HttpsClient https(server.url(), server.sslConfiguration());
    const lctest::PairedDevice device = lctest::pairDevice(server, https, "flooded");
    ASSERT_FALSE(device.userToken.isEmpty());
    // What the service answers a fresh account, before the flood.
    const NewConnectionAnswer calm
        = answerOnNewConnection(server, signedRequest(device.userToken), 60000);
    ASSERT_GT(calm.status, 0) << calm.error.toStdString();
    const QByteArray hello = localcloud::testing::clientHello(server);
    ASSERT_GT(hello.size(), 5);
    {
        // Far more connections than the service keeps (256), so that the stalls alone fill
        // it, and the repeats keep it busy with key exchanges meanwhile.
        std::vector<std::unique_ptr<HelloFlood>> flood;
        for (int thread = 0; thread < 3; ++thread) {
            for (const auto &[kind, inFlight] :
                 {std::pair {HelloFlood::Kind::Stall, 200}, {HelloFlood::Kind::Repeat, 100}}) {
                flood.push_back(std::make_unique<HelloFlood>(server.port(), hello, inFlight, kind,
                                                             localcloud::testing::OtherUser));
                ASSERT_TRUE(flood.back()->error().isEmpty()) << flood.back()->error().toStdString();
            }
        }
        const auto hellos = [&] {
            long sum = 0;
            for (const auto &thread : flood)
                sum += thread->hellos();
            return sum;
        };
        // Until the flood runs at the service's pace, however slow the machine.
        ASSERT_TRUE(QTest::qWaitFor([&] { return hellos() > 3000; }, 240000)) << hellos();
        for (int client = 0; client < 12; ++client) {
            // A generous bound: a client is answered, not dropped, whatever the machine's load.
            const NewConnectionAnswer exchange
                = answerOnNewConnection(server, signedRequest(device.userToken), 60000);
            std::cout << "client " << client << ": " << exchange.status << " after "
                      << exchange.elapsedMs << " ms, " << hellos() << " hellos so far" << std::endl;
            EXPECT_FALSE(exchange.reset)
                << "client " << client << " reset after " << exchange.elapsedMs
                << " ms: " << exchange.error.toStdString();
            EXPECT_EQ(exchange.status, calm.status) << "client " << client;
        }
    }
    EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
}

} // namespace
