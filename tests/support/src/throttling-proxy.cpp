/*
 * Relays local TCP connections at a limited rate: a timer moves bytes between the two sockets of
 * each connection, within budgets that grow with the time elapsed. The sockets, the timer and the
 * list of connections belong to one thread. The object a test holds creates and deletes them there
 * through blocking calls, and otherwise shares just atomics with that thread, besides the port,
 * which is set before the constructor returns.
 */
#include "testsupport/throttling-proxy.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <list>

namespace qztest {

namespace {

constexpr int TickMs = 20;

} // namespace

// Runs entirely on the proxy's thread, except for setShape and the two counters, which other
// threads reach through atomics.
class ThrottlingProxy::Relay : public QTcpServer
{
    // One client's connection and the server's for it.
    struct Pair
    {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> server;
        // Budgets of whole bytes each way; what a tick left over is kept up to a tick's worth.
        double toServer = 0;
        double toClient = 0;
        bool clientGone = false;
        bool serverGone = false;
    };

public:
    Relay(quint16 targetPort, Shape shape) : m_targetPort(targetPort)
    {
        setShape(shape);
        m_tick.setInterval(TickMs);
        QObject::connect(&m_tick, &QTimer::timeout, this, [this] { pump(); });
        m_tick.start();
        m_elapsed.start();
    }
    ~Relay() override
    {
        // Deleted while the list still exists: a socket that closes as it is deleted can emit a
        // signal whose handler writes into its pair.
        for (Pair &pair : m_pairs) {
            delete pair.client.data();
            delete pair.server.data();
        }
    }

    void setShape(Shape shape)
    {
        m_rate = shape.bytesPerSecond;
        m_takenAtOnce = shape.takenAtOnce;
    }
    std::atomic<qint64> passedToServer {0};
    std::atomic<qint64> passedToClient {0};

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // A std::list keeps its elements in place, so the handlers below may hold a pointer to
        // this one while others come and go.
        Pair &pair = m_pairs.emplace_back();
        pair.client = new QTcpSocket(this);
        pair.client->setSocketDescriptor(descriptor);
        // The buffer size is what limits the intake from the client. At least 1, because Qt takes
        // 0 as no limit.
        pair.client->setReadBufferSize(std::max<qint64>(m_takenAtOnce.load(), 1));
        pair.server = new QTcpSocket(this);
        // What the server sends waits in the kernel until its turn.
        pair.server->setReadBufferSize(64 * 1024);
        pair.server->connectToHost(QHostAddress::LocalHost, m_targetPort);
        Pair *at = &pair;
        QObject::connect(pair.client, &QTcpSocket::disconnected, this,
                         [at] { at->clientGone = true; });
        QObject::connect(pair.server, &QTcpSocket::disconnected, this,
                         [at] { at->serverGone = true; });
        // A connection that is refused reports an error without ever having been connected, so the
        // disconnected signal alone would miss it.
        QObject::connect(pair.server, &QTcpSocket::errorOccurred, this,
                         [at] { at->serverGone = true; });
    }

private:
    void pump()
    {
        // The measured time, not the nominal tick, since timers can fire late.
        const double seconds = m_elapsed.restart() / 1000.0;
        const double rate = double(m_rate.load());
        // Two ticks' worth, so that an idle connection saves up no large burst: at 50000 bytes a
        // second a tick earns 1000 bytes and the budget stops at 2000.
        const double cap = rate * TickMs / 1000.0 * 2;
        for (auto it = m_pairs.begin(); it != m_pairs.end();) {
            Pair &pair = *it;
            if (!pair.client || !pair.server) {
                it = m_pairs.erase(it);
                continue;
            }
            // Applied again at each tick, so that a new shape reaches connections already open.
            pair.client->setReadBufferSize(std::max<qint64>(m_takenAtOnce.load(), 1));
            pair.toServer = std::min(cap, pair.toServer + rate * seconds);
            pair.toClient = std::min(cap, pair.toClient + rate * seconds);
            // Until the server's side is connected, the client's bytes wait in its read buffer.
            if (pair.server->state() == QAbstractSocket::ConnectedState) {
                // Whole bytes only, and the fraction stays in the budget: 20.6 passes 20 and keeps
                // 0.6 for the next tick.
                const qint64 up
                    = std::min<qint64>(qint64(pair.toServer), pair.client->bytesAvailable());
                if (up > 0) {
                    pair.server->write(pair.client->read(up));
                    pair.toServer -= double(up);
                    passedToServer += up;
                }
            }
            const qint64 down
                = std::min<qint64>(qint64(pair.toClient), pair.server->bytesAvailable());
            if (down > 0 && pair.client->state() == QAbstractSocket::ConnectedState) {
                pair.client->write(pair.server->read(down));
                pair.toClient -= double(down);
                passedToClient += down;
            }
            // A side that went closes the other once what it sent has passed on.
            if (pair.clientGone && pair.client->bytesAvailable() == 0)
                pair.server->disconnectFromHost();
            if (pair.serverGone && pair.server->bytesAvailable() == 0)
                pair.client->disconnectFromHost();
            if (pair.clientGone && pair.serverGone) {
                // Nothing they still emit may reach the pair that goes now.
                pair.client->disconnect(this);
                pair.server->disconnect(this);
                // The sockets go when control is back in the event loop, not in the middle of this
                // pass.
                pair.client->deleteLater();
                pair.server->deleteLater();
                it = m_pairs.erase(it);
                continue;
            }
            ++it;
        }
    }

    quint16 m_targetPort;
    std::atomic<qint64> m_rate {0};
    std::atomic<qint64> m_takenAtOnce {0};
    std::list<Pair> m_pairs;
    QTimer m_tick;
    QElapsedTimer m_elapsed;
};

struct ThrottlingProxy::Thread
{
    QThread thread;
    // Lives on the thread: what runs there is invoked on it.
    QObject anchor;
    Relay *relay = nullptr;
    quint16 port = 0;
};

ThrottlingProxy::ThrottlingProxy(quint16 targetPort, Shape shape)
    : m_thread(std::make_unique<Thread>())
{
    m_thread->thread.setObjectName(QStringLiteral("throttling-proxy"));
    m_thread->anchor.moveToThread(&m_thread->thread);
    m_thread->thread.start();
    // Blocks until the relay exists and the port is known, so the other methods can use both at
    // once. The relay is created on the thread because its timer and sockets belong to the thread
    // that makes them.
    QMetaObject::invokeMethod(
        &m_thread->anchor,
        [this, targetPort, shape] {
            m_thread->relay = new Relay(targetPort, shape);
            // Port 0 lets the system choose a free one.
            if (m_thread->relay->listen(QHostAddress::LocalHost, 0))
                m_thread->port = m_thread->relay->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

ThrottlingProxy::~ThrottlingProxy()
{
    // Before quit, as the thread's event loop must still run to take this call, and on that
    // thread, where the timer and sockets have to be stopped.
    QMetaObject::invokeMethod(
        &m_thread->anchor, [this] { delete m_thread->relay; }, Qt::BlockingQueuedConnection);
    m_thread->thread.quit();
    m_thread->thread.wait();
}

quint16 ThrottlingProxy::port() const
{
    return m_thread->port;
}

void ThrottlingProxy::setShape(Shape shape)
{
    // Takes effect at the relay's next tick.
    m_thread->relay->setShape(shape);
}

qint64 ThrottlingProxy::bytesToServer() const
{
    return m_thread->relay->passedToServer.load();
}

qint64 ThrottlingProxy::bytesToClient() const
{
    return m_thread->relay->passedToClient.load();
}

} // namespace qztest
