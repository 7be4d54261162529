/*
 * Runs a small HTTPS server on a thread of its own, which answers each request through a handler
 * that the test supplies. Worker accepts sockets and gives each to a Connection, which parses a
 * request, records it in the server's list, calls the handler and streams the response before it
 * reads the next request. The request list, the handler and the connection count are shared
 * between the test's thread and the server's, under m_mutex. The constructor returns only after
 * the attempt to listen, so the port is known from then on.
 */
#include "fakes/tls-test-server.h"

#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace httptest {

namespace {

// Received bodies are stored up to this size; bytes beyond it are only counted.
constexpr qsizetype kKeptBodyLimit = 16 * 1024 * 1024;
constexpr qint64 kStreamChunk = 256 * 1024;
// Writing pauses while this much is unsent, so a huge generated body never sits in memory whole.
constexpr qint64 kUnsentLimit = 1024 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

QByteArray generated(qint64 offset, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = generatedByte(offset + i);
    return bytes;
}

} // namespace

// The pattern repeats every 23 bytes: offset 22 gives 'w', offset 23 'a' again. As 23 does not
// divide the stream chunk size, a lost or repeated chunk shifts the letters: the second chunk, at
// offset 262144, starts with 'n'.
char generatedByte(qint64 offset)
{
    return static_cast<char>('a' + offset % 23);
}

// Names are stored in lower case and compared exactly, so ask in lower case. The first of several
// equal fields wins. A missing field and an empty one both give an empty value; hasHeader tells
// them apart.
QByteArray ReceivedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key == name)
            return value;
    }
    return {};
}

bool ReceivedRequest::hasHeader(const QByteArray &name) const
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto &pair) { return pair.first == name; });
}

ServerResponse ServerResponse::ok(QByteArray body, HeaderList headers)
{
    ServerResponse response;
    response.body = std::move(body);
    response.headers = std::move(headers);
    return response;
}

// One client connection: reads requests one after the other and answers each.
class Connection : public QObject
{
public:
    Connection(QSslSocket *socket, TlsTestServer &server, int id, QObject *parent)
        : QObject(parent), m_socket(socket), m_server(server), m_id(id)
    {
        socket->setParent(this);
        connect(socket, &QSslSocket::readyRead, this, &Connection::onReadyRead);
        // Each time encrypted bytes leave for the network there may be room for more of the body.
        connect(socket, &QSslSocket::encryptedBytesWritten, this, &Connection::streamMore);
        connect(socket, &QSslSocket::disconnected, this, &QObject::deleteLater);
        // A socket that is not connected may never emit disconnected, so the connection removes
        // itself here too.
        connect(socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                deleteLater();
        });
    }

private:
    // A body of known length goes Head, Body, Answering. A chunked one goes from Head to
    // ChunkSize, repeats ChunkData, ChunkEnd, ChunkSize for each chunk, and leaves through Trailer
    // at size zero.
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Answering };

    void onReadyRead()
    {
        m_buffer.append(m_socket->readAll());
        parse();
    }

    // Takes from m_buffer what the current state needs and returns when bytes are lacking; the
    // next readyRead resumes in the same state. While a request is being answered, further input
    // just collects in the buffer.
    void parse()
    {
        while (m_state != State::Answering) {
            if (m_state == State::Head) {
                const qsizetype end = m_buffer.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                startRequest(m_buffer.left(end));
                m_buffer.remove(0, end + 4);
            } else if (m_state == State::Body) {
                // With no body m_remaining is 0, so the request finishes at once without waiting
                // for more input.
                const qint64 take = std::min<qint64>(m_remaining, m_buffer.size());
                takeBody(take);
                if (m_remaining > 0)
                    return;
                finishRequest();
            } else if (m_state == State::ChunkSize || m_state == State::ChunkEnd
                       || m_state == State::Trailer) {
                const qsizetype end = m_buffer.indexOf("\r\n");
                if (end < 0)
                    return;
                const QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 2);
                // This line is the bare line break that closes the chunk's data.
                if (m_state == State::ChunkEnd) {
                    m_state = State::ChunkSize;
                } else if (m_state == State::Trailer) {
                    // Trailer fields are dropped; the empty line ends the request.
                    if (line.isEmpty())
                        finishRequest();
                } else {
                    bool ok = false;
                    // The size is hexadecimal and may carry an extension: "1a;x=y" gives 26.
                    m_remaining = line.split(';').first().trimmed().toLongLong(&ok, 16);
                    m_state = m_remaining == 0 ? State::Trailer : State::ChunkData;
                }
            } else if (m_state == State::ChunkData) {
                const qint64 take = std::min<qint64>(m_remaining, m_buffer.size());
                takeBody(take);
                if (m_remaining > 0)
                    return;
                m_state = State::ChunkEnd;
            }
        }
    }

    void startRequest(const QByteArray &head)
    {
        m_request = ReceivedRequest();
        m_request.connection = m_id;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed removes.
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        m_request.method = requestLine.value(0);
        m_request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            // Only the first colon separates, so a value such as "host:80" keeps its own.
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                m_request.headers.emplace_back(line.left(colon).trimmed().toLower(),
                                               line.mid(colon + 1).trimmed());
        }
        // Such a client holds its body back until it gets this interim answer.
        if (m_request.header("expect").toLower() == "100-continue")
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        if (m_request.header("transfer-encoding").toLower().contains("chunked")) {
            m_state = State::ChunkSize;
        } else {
            // A missing length converts to 0, that is, no body.
            m_remaining = m_request.header("content-length").toLongLong();
            m_state = State::Body;
        }
    }

    void takeBody(qint64 count)
    {
        // After a body of 20 MiB, body holds the first 16 MiB while bodySize says 20 MiB.
        const qsizetype keep = std::min<qsizetype>(count, kKeptBodyLimit - m_request.body.size());
        if (keep > 0)
            m_request.body.append(m_buffer.constData(), keep);
        m_request.bodySize += count;
        m_remaining -= count;
        m_buffer.remove(0, count);
    }

    void finishRequest()
    {
        m_state = State::Answering;
        TlsTestServer::Handler handler;
        {
            // The lock covers the record and a copy of the handler, not the call, so a handler may
            // itself use requests or setHandler. Recording comes before the answer: a client that
            // has its response finds its request in the list.
            std::lock_guard lock(m_server.m_mutex);
            m_server.m_requests.push_back(m_request);
            handler = m_server.m_handler;
        }
        m_response = handler ? handler(m_request) : ServerResponse::ok();
        // The timer is bound to this connection and does not fire once that is gone.
        if (m_response.delayMs > 0)
            QTimer::singleShot(m_response.delayMs, this, &Connection::answer);
        else
            answer();
    }

    // A generatedSize of 0 or more selects the generated pattern and overrides body; a negative
    // one selects body.
    qint64 bodySize() const
    {
        return m_response.generatedSize >= 0 ? m_response.generatedSize : m_response.body.size();
    }

    QByteArray bodyBytes(qint64 offset, qint64 size) const
    {
        if (m_response.generatedSize >= 0)
            return generated(offset, size);
        return m_response.body.mid(offset, size);
    }

    void writeBody(const QByteArray &bytes)
    {
        // In chunked coding a chunk of size zero would end the body early.
        if (bytes.isEmpty())
            return;
        if (m_response.chunked)
            m_socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
        else
            m_socket->write(bytes);
    }

    void answer()
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(m_response.status) + " "
            + reasonPhrase(m_response.status) + "\r\n";
        for (const auto &[name, value] : m_response.headers)
            head += name + ": " + value + "\r\n";
        if (m_response.chunked)
            head += "transfer-encoding: chunked\r\n";
        else
            head += "content-length: " + QByteArray::number(bodySize()) + "\r\n";
        head += "\r\n";
        m_socket->write(head);
        m_sent = 0;
        // These responses carry no body, though the head may still announce its size, as HEAD
        // requires.
        m_total = m_request.method == "HEAD" || m_response.status == 204 || m_response.status == 304
            ? 0
            : bodySize();
        // A broken response: with a body of 1000 bytes and bodyBeforeEnding 300, the head promises
        // 1000 and 300 follow. Close then hangs up; any other ending leaves the connection open
        // and silent. The state stays Answering, so no further request is read.
        if (m_response.ending != ServerResponse::Ending::Complete) {
            const qint64 part = std::min(m_response.bodyBeforeEnding, m_total);
            writeBody(bodyBytes(0, part));
            if (m_response.ending == ServerResponse::Ending::Close)
                m_socket->disconnectFromHost();
            return;
        }
        m_streaming = true;
        streamMore();
    }

    // Called by answer and again after each network write. It tops the socket up to the limit and
    // returns; m_streaming makes calls outside a running response do nothing.
    void streamMore()
    {
        if (!m_streaming)
            return;
        while (m_sent < m_total
               && m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() < kUnsentLimit) {
            const qint64 size = std::min(kStreamChunk, m_total - m_sent);
            writeBody(bodyBytes(m_sent, size));
            m_sent += size;
        }
        if (m_sent < m_total)
            return;
        // Cleared before the last write, so that later write signals cannot end the response
        // twice.
        m_streaming = false;
        if (m_response.chunked)
            m_socket->write("0\r\n\r\n");
        if (m_request.header("connection").toLower() == "close") {
            m_socket->disconnectFromHost();
            return;
        }
        // Bytes already in m_buffer cause no new readyRead, so parsing has to be started again
        // from here.
        m_state = State::Head;
        // A request that arrived while this one was answered.
        QTimer::singleShot(0, this, &Connection::parse);
    }

    QSslSocket *m_socket;
    TlsTestServer &m_server;
    int m_id;
    QByteArray m_buffer;
    State m_state = State::Head;
    qint64 m_remaining = 0;
    ReceivedRequest m_request;
    ServerResponse m_response;
    qint64 m_sent = 0;
    qint64 m_total = 0;
    bool m_streaming = false;
};

// Lives on the server's thread, as do the connections, which are its children and are destroyed
// with it.
class TlsTestServer::Worker : public QTcpServer
{
public:
    Worker(TlsTestServer &server, const Identity &identity) : m_server(server)
    {
        m_configuration = QSslConfiguration::defaultConfiguration();
        m_configuration.setLocalCertificate(QSslCertificate(identity.certificate, QSsl::Pem));
        // The key must be an elliptic-curve key in PEM form.
        m_configuration.setPrivateKey(QSslKey(identity.key, QSsl::Ec, QSsl::Pem));
        m_configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        // Offering only this protocol keeps a client that also speaks HTTP/2 on HTTP/1.1, the one
        // parsed here.
        m_configuration.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket;
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        int id = 0;
        {
            std::lock_guard lock(m_server.m_mutex);
            // Ids start at 1. The count rises before the TLS handshake, so connections whose
            // handshake fails are included.
            id = ++m_server.m_connections;
        }
        socket->setSslConfiguration(m_configuration);
        // The connection hooks up its signals before encryption starts, so it misses none of them.
        new Connection(socket, m_server, id, this);
        socket->startServerEncryption();
    }

private:
    TlsTestServer &m_server;
    QSslConfiguration m_configuration;
};

TlsTestServer::TlsTestServer(const Identity &identity, Handler handler)
    : m_handler(std::move(handler))
{
    m_worker = new Worker(*this, identity);
    m_worker->moveToThread(&m_thread);
    // The worker has no parent; it is deleted on its own thread as that ends.
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("TlsTestServer"));
    m_thread.start();
    bool listening = false;
    // Listening must happen on the worker's thread. The blocking call keeps the captured local
    // alive and has m_port set before the constructor goes on; port 0 lets the system choose a
    // free one.
    QMetaObject::invokeMethod(
        m_worker,
        [this, &listening] {
            listening = m_worker->listen(QHostAddress::LocalHost, 0);
            m_port = m_worker->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (!listening)
        throw std::runtime_error("test server cannot listen");
}

TlsTestServer::~TlsTestServer()
{
    // Waiting for the thread's end ensures that no connection still uses the mutex, the list or
    // the handler when these members are destroyed.
    m_thread.quit();
    m_thread.wait();
}

// pathAndQuery follows the port directly, so it must bring its own leading slash.
QUrl TlsTestServer::url(const QString &pathAndQuery) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(pathAndQuery));
}

// Returns a copy, since the server's thread may append at any time.
std::vector<ReceivedRequest> TlsTestServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int TlsTestServer::connectionCount() const
{
    std::lock_guard lock(m_mutex);
    return m_connections;
}

// Applies to requests completed from now on; a call already under way keeps its copy of the old
// handler.
void TlsTestServer::setHandler(Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

} // namespace httptest
