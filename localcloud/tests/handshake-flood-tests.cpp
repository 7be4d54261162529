// A flood of TLS handshakes beside a real client, as any user of the machine could send one:
// connections that each send a ClientHello, wait for the service's answer to it and go, as
// fast as the service takes them. Each costs the service a key exchange and a signature, and
// the flood's side next to nothing.

#include "raw-exchange.h"

#include "localcloud/testing/server.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using localcloud::testing::Server;

// The first flight of a TLS client, as a client of the service sends it.
QByteArray clientHello(const Server &server)
{
    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost))
        return {};
    QSslSocket client;
    client.setSslConfiguration(server.sslConfiguration());
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), listener.serverPort());
    if (!listener.waitForNewConnection(10000))
        return {};
    QTcpSocket *peer = listener.nextPendingConnection();
    QByteArray hello;
    // One record: a five-byte header and its length.
    (void)QTest::qWaitFor(
        [&] {
            if (peer->waitForReadyRead(10))
                hello += peer->readAll();
            return hello.size() >= 5
                && hello.size() >= 5 + ((quint8(hello[3]) << 8) | quint8(hello[4]));
        },
        10000);
    return hello;
}

// Keeps up to `inFlight` connections that each send the hello and go once the service has
// answered it, or after a while.
class Flood
{
public:
    Flood(quint16 port, QByteArray hello, int inFlight)
        : m_thread([this, port, hello = std::move(hello), inFlight] { run(port, hello, inFlight); })
    { }
    ~Flood()
    {
        m_stop = true;
        m_thread.join();
    }
    long hellos() const { return m_hellos.load(); }

private:
    struct Attempt
    {
        int descriptor = -1;
        bool sent = false;
        std::chrono::steady_clock::time_point opened;
    };

    static int open(quint16 port)
    {
        const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        return descriptor;
    }

    void run(quint16 port, const QByteArray &hello, int inFlight)
    {
        using Clock = std::chrono::steady_clock;
        std::vector<Attempt> attempts(inFlight);
        std::vector<pollfd> polled(inFlight);
        while (!m_stop) {
            const Clock::time_point now = Clock::now();
            for (int index = 0; index < inFlight; ++index) {
                Attempt &attempt = attempts[index];
                // One that the service does not answer goes after a while.
                if (attempt.descriptor >= 0 && now - attempt.opened > std::chrono::seconds(5)) {
                    ::close(attempt.descriptor);
                    attempt.descriptor = -1;
                }
                if (attempt.descriptor < 0)
                    attempt = {open(port), false, now};
                polled[index] = {attempt.descriptor, short(attempt.sent ? POLLIN : POLLOUT), 0};
            }
            ::poll(polled.data(), polled.size(), 10);
            for (int index = 0; index < inFlight; ++index) {
                Attempt &attempt = attempts[index];
                const short events = polled[index].revents;
                if (events == 0)
                    continue;
                bool over = (events & (POLLERR | POLLHUP)) != 0;
                if (!over && !attempt.sent) {
                    attempt.sent
                        = ::send(attempt.descriptor, hello.constData(), hello.size(), MSG_NOSIGNAL)
                        == hello.size();
                    over = !attempt.sent;
                    if (attempt.sent)
                        ++m_hellos;
                } else if (!over) {
                    // The service has done its part of the handshake: on to the next one.
                    char answer[4096];
                    (void)::recv(attempt.descriptor, answer, sizeof answer, 0);
                    over = true;
                }
                if (over) {
                    ::close(attempt.descriptor);
                    attempt.descriptor = -1;
                }
            }
        }
        for (const Attempt &attempt : attempts) {
            if (attempt.descriptor >= 0)
                ::close(attempt.descriptor);
        }
    }

    std::atomic<bool> m_stop {false};
    std::atomic<long> m_hellos {0};
    std::thread m_thread;
};

TEST(LocalCloudHandshakeFlood, realClientIsAnsweredBesideAFloodOfHandshakes)
{
    Server server;
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const QByteArray hello = clientHello(server);
    ASSERT_GT(hello.size(), 5);
    const QByteArray discovery = "GET /discovery/v1/endpoints HTTP/1.1\r\n"
                                 "Host: 127.0.0.1\r\nConnection: close\r\n\r\n";
    {
        // Two of them, so that the service has more to do than it can.
        Flood first(server.port(), hello, 128);
        Flood second(server.port(), hello, 128);
        // Until the flood runs at the service's pace.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return first.hellos() + second.hellos() > 2000; }, 120000));
        for (int attempt = 0; attempt < 6; ++attempt) {
            QElapsedTimer timer;
            timer.start();
            const lctest::RawAnswer answer = lctest::rawExchange(server, discovery, 30000);
            std::cout << "client " << attempt << ": " << answer.status << " after "
                      << timer.elapsed() << " ms, " << first.hellos() + second.hellos()
                      << " hellos so far" << std::endl;
            EXPECT_EQ(answer.status, 200) << "attempt " << attempt;
        }
    }
    EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
}

} // namespace
