// Connections that never get to a request, held open beside a real client as any user of the
// machine could hold them: every one that the service closes is opened again at once. They
// come from 127.0.0.1 like every client, so nothing but their behaviour tells them apart.

#include "raw-exchange.h"
#include "stall.h"

#include "localcloud/testing/server.h"

#include <gtest/gtest.h>

#include <QSslSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

namespace {

using lctest::Stall;
using lctest::Stalls;
using localcloud::testing::Server;

// Lives in a thread of its own, as another process would: the client beside it runs its own
// event loop. A few connections are under way at a time, so that the service's queue of
// connections still to be accepted never overflows (the kernel would then drop their SYNs and
// send them again only a second or more later, and the crowd would thin out).
class Crowd : public QObject
{
public:
    Crowd(quint16 port, QSslConfiguration tls, int perStall)
        : m_port(port), m_tls(std::move(tls)), m_perStall(perStall)
    { }

    // In the crowd's thread.
    void open()
    {
        for (const Stall stall : Stalls) {
            for (int index = 0; index < m_perStall; ++index) {
                auto member = std::make_unique<Member>();
                member->stall = stall;
                member->socket = new QSslSocket(this);
                member->socket->setSslConfiguration(m_tls);
                Member *raw = member.get();
                connect(member->socket, &QSslSocket::encrypted, this, [this, raw] { reach(*raw); });
                connect(member->socket, &QAbstractSocket::connected, this, [this, raw] {
                    if (raw->stall == Stall::NoHello)
                        reach(*raw);
                });
                connect(member->socket, &QAbstractSocket::stateChanged, this,
                        [this, raw](QAbstractSocket::SocketState state) {
                            if (state == QAbstractSocket::UnconnectedState)
                                lost(*raw);
                        });
                m_waiting.push_back(raw);
                m_members.push_back(std::move(member));
            }
        }
        m_drip = new QTimer(this);
        connect(m_drip, &QTimer::timeout, this, [this] { drip(); });
        m_drip->start(100);
        pump();
    }

    // In the crowd's thread.
    void close()
    {
        delete m_drip;
        m_drip = nullptr;
        m_closing = true;
        for (const auto &member : m_members)
            delete member->socket;
        m_members.clear();
        m_waiting.clear();
    }

    // How many connections are at their stall now.
    int stalled() const { return m_stalled.load(); }

    static constexpr int MaxUnderWay = 16;

private:
    struct Member
    {
        Stall stall;
        QSslSocket *socket = nullptr;
        bool underWay = false;
        bool stalled = false;
        qsizetype dripped = 0;
    };

    void pump()
    {
        while (!m_closing && m_underWay < MaxUnderWay && !m_waiting.empty()) {
            Member &member = *m_waiting.front();
            m_waiting.pop_front();
            member.underWay = true;
            ++m_underWay;
            member.dripped = 0;
            if (member.stall == Stall::NoHello)
                member.socket->connectToHost(QStringLiteral("127.0.0.1"), m_port);
            else
                member.socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_port);
        }
    }

    void settle(Member &member)
    {
        if (std::exchange(member.underWay, false))
            --m_underWay;
    }

    void reach(Member &member)
    {
        settle(member);
        if (!std::exchange(member.stalled, true))
            ++m_stalled;
        pump();
    }

    // Opened again at once, though not from inside the socket's own signal.
    void lost(Member &member)
    {
        if (m_closing)
            return;
        settle(member);
        if (std::exchange(member.stalled, false))
            --m_stalled;
        QTimer::singleShot(0, this, [this, &member] {
            // The member is gone once the crowd closes.
            if (m_closing)
                return;
            m_waiting.push_back(&member);
            pump();
        });
    }

    void drip()
    {
        for (const auto &member : m_members) {
            if (member->stall != Stall::DrippedHead || !member->socket->isEncrypted())
                continue;
            member->socket->write(lctest::endlessHeadByte(member->dripped++));
        }
    }

    quint16 m_port;
    QSslConfiguration m_tls;
    int m_perStall;
    std::vector<std::unique_ptr<Member>> m_members;
    std::deque<Member *> m_waiting;
    int m_underWay = 0;
    QTimer *m_drip = nullptr;
    bool m_closing = false;
    std::atomic<int> m_stalled {0};
};

class CrowdThread
{
public:
    CrowdThread(const Server &server, int perStall)
    {
        // Each connection builds its TLS context from its configuration: with the system's
        // authorities as well, that reading would be most of what the crowd does.
        QSslConfiguration tls = server.sslConfiguration();
        tls.setCaCertificates(server.certificateAuthority());
        m_crowd = std::make_unique<Crowd>(server.port(), tls, perStall);
        m_crowd->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(m_crowd.get(), [crowd = m_crowd.get()] { crowd->open(); });
    }
    ~CrowdThread()
    {
        QMetaObject::invokeMethod(
            m_crowd.get(), [crowd = m_crowd.get()] { crowd->close(); },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    int stalled() const { return m_crowd->stalled(); }

private:
    QThread m_thread;
    std::unique_ptr<Crowd> m_crowd;
};

TEST(LocalCloudCrowd, realClientIsAnsweredBesideConnectionsThatNeverSendARequest)
{
    // 300 in all.
    constexpr int PerStall = 100;
    Server server;
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    {
        CrowdThread crowd(server, PerStall);
        // Until every place the service keeps (256 by default) is taken, but for those the
        // crowd is opening again.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return crowd.stalled() >= 256 - Crowd::MaxUnderWay
                    && server.log().contains("connections are open");
            },
            // Hundreds of handshakes, slow on a loaded sanitizer build.
            240000))
            << crowd.stalled() << " connections at their stall";
        // A client sends its whole head at once, right after the handshake.
        const QByteArray discovery = "GET /discovery/v1/endpoints HTTP/1.1\r\n"
                                     "Host: 127.0.0.1\r\nConnection: close\r\n\r\n";
        for (int attempt = 0; attempt < 3; ++attempt) {
            const lctest::RawAnswer answer = lctest::rawExchange(server, discovery, 60000);
            EXPECT_EQ(answer.status, 200)
                << "attempt " << attempt << ": " << answer.head.toStdString();
            EXPECT_TRUE(answer.body.contains("\"webapp\"")) << answer.body.toStdString();
        }
    }
    EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
}

} // namespace
