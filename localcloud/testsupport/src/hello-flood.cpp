#include "localcloud/testing/hello-flood.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace localcloud::testing {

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
    const QDeadlineTimer deadline(10000);
    QByteArray hello;
    // One record: a five-byte header and its length.
    const auto whole = [&] {
        return hello.size() >= 5
            && hello.size() >= 5 + ((quint8(hello[3]) << 8) | quint8(hello[4]));
    };
    while (!whole()) {
        if (deadline.hasExpired())
            return {};
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The event loop may have buffered what came.
        peer->waitForReadyRead(10);
        hello += peer->readAll();
    }
    return hello;
}

NewConnectionAnswer answerOnNewConnection(const Server &server, const QByteArray &request,
                                          int waitMs)
{
    // The event loop drives the socket: a wait for it of its own would give up on a slow
    // connect, and reset the connection with it.
    QElapsedTimer timer;
    timer.start();
    // Before the socket, which may still signal its end as it goes.
    QByteArray received;
    QEventLoop loop;
    bool ended = false;
    QSslSocket socket;
    socket.setSslConfiguration(server.sslConfiguration());
    QObject::connect(&socket, &QSslSocket::encrypted, [&] { socket.write(request); });
    QObject::connect(&socket, &QIODevice::readyRead, [&] {
        received += socket.readAll();
        if (received.contains("\r\n\r\n"))
            loop.quit();
    });
    const auto end = [&] {
        ended = true;
        loop.quit();
    };
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, end);
    QObject::connect(&socket, &QAbstractSocket::disconnected, end);
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    socket.connectToHostEncrypted(server.host(), server.port());
    loop.exec();
    NewConnectionAnswer answer;
    answer.elapsedMs = timer.elapsed();
    const QList<QByteArray> statusLine = received.left(received.indexOf("\r\n")).split(' ');
    if (statusLine.size() >= 2 && statusLine[0].startsWith("HTTP/1."))
        answer.status = statusLine[1].toInt();
    answer.reset = answer.status == 0 && ended;
    answer.error = socket.errorString();
    socket.disconnect();
    return answer;
}

namespace {

struct Attempt
{
    int descriptor = -1;
    bool sent = false;
    std::chrono::steady_clock::time_point opened;
};

int openConnection(quint16 port)
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    return descriptor;
}

} // namespace

HelloFlood::HelloFlood(quint16 port, QByteArray hello, int inFlight, Kind kind,
                       std::optional<uid_t> asUser)
{
    std::promise<QString> started;
    std::future<QString> startedFuture = started.get_future();
    m_thread = std::thread([this, port, hello = std::move(hello), inFlight, kind, asUser,
                            started = std::move(started)]() mutable {
        // The system call itself, not the C library's call, which changes every thread.
        if (asUser && ::syscall(SYS_setresuid, *asUser, *asUser, *asUser) != 0) {
            started.set_value(QStringLiteral("cannot become user %1 on the flood's thread: %2")
                                  .arg(*asUser)
                                  .arg(QString::fromLocal8Bit(std::strerror(errno))));
            return;
        }
        started.set_value({});
        run(port, hello, inFlight, kind);
    });
    m_error = startedFuture.get();
}

HelloFlood::~HelloFlood()
{
    m_stop = true;
    m_thread.join();
}

void HelloFlood::run(quint16 port, const QByteArray &hello, int inFlight, Kind kind)
{
    using Clock = std::chrono::steady_clock;
    std::vector<Attempt> attempts(inFlight);
    std::vector<pollfd> polled(inFlight);
    while (!m_stop) {
        const Clock::time_point now = Clock::now();
        for (int index = 0; index < inFlight; ++index) {
            Attempt &attempt = attempts[index];
            // A stall lasts as long as the service lets it; a connection that the service
            // never took goes after a while, as a client would give up.
            if (attempt.descriptor >= 0 && now - attempt.opened > std::chrono::seconds(60)) {
                ::close(attempt.descriptor);
                attempt.descriptor = -1;
            }
            if (attempt.descriptor < 0)
                attempt = {openConnection(port), false, now};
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
                char answer[8192];
                const ssize_t read = ::recv(attempt.descriptor, answer, sizeof answer, 0);
                // A stall reads what the service sends, so that it sees the end.
                over = kind == Kind::Repeat || read <= 0;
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

} // namespace localcloud::testing
