// Connections that stay open between requests: every request still passes the checks that
// the first one passed.

#include "checksums.h"
#include "pairing.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QSslSocket>

namespace {

using namespace lctest;

// One connection, read answer by answer.
class Connection
{
public:
    // Returns once the TLS handshake is done or 10 seconds have passed. A failure isn't reported
    // here: isOpen() is then false and exchange() gives 0.
    explicit Connection(Server &server)
    {
        // Has to come before the connect call, which starts the handshake with the configuration
        // set by then.
        m_socket.setSslConfiguration(server.sslConfiguration());
        m_socket.connectToHostEncrypted(server.host(), server.port());
        m_socket.waitForEncrypted(10000);
    }

    // No event loop runs here, so the state moves on only inside the socket's waitFor calls; a
    // close by the peer goes unnoticed until one of them runs.
    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    // The status and head of the next answer (0 when none came), its body in `body`; the
    // answer to a HEAD has none, whatever length it announces.
    int exchange(const QByteArray &request, QByteArray *head = nullptr, QByteArray *body = nullptr,
                 bool headOnly = false)
    {
        // An empty request sends nothing and just reads the next answer.
        if (!request.isEmpty())
            m_socket.write(request);
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            m_buffer += m_socket.readAll();
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end >= 0) {
                const QByteArray answerHead = m_buffer.left(end);
                const qsizetype lengthAt = answerHead.indexOf("Content-Length: ");
                // The 16 is the size of "Content-Length: ". With the header at 20, the number
                // starts at 36 and runs to the next line break. As the last header it has no line
                // break after it within the head; the count turns negative and mid() takes the
                // rest.
                const qsizetype length = lengthAt < 0 || headOnly
                    ? 0
                    : answerHead
                          .mid(lengthAt + 16, answerHead.indexOf("\r\n", lengthAt) - lengthAt - 16)
                          .toLongLong();
                // The 4 is the blank line after the head: a head of 100 bytes with a body of 20
                // needs 124 bytes in the buffer. Until then the loop reads on.
                if (m_buffer.size() >= end + 4 + length) {
                    if (head)
                        *head = answerHead;
                    if (body)
                        *body = m_buffer.mid(end + 4, length);
                    // Takes out this answer alone; bytes after it stay for the next call.
                    m_buffer.remove(0, end + 4 + length);
                    // In "HTTP/1.1 200 OK" the status is the three characters from offset 9.
                    return answerHead.mid(9, 3).toInt();
                }
            }
            // Comes after the parsing, so that an answer followed at once by a close is still
            // returned. Bytes left in the socket get another round.
            if (!isOpen() && m_socket.bytesAvailable() == 0)
                return 0;
            // Also sends what write() queued. A timeout is no failure here, as the deadline above
            // ends the loop.
            m_socket.waitForReadyRead(50);
        }
        return 0;
    }

    // Waits until the service closed the connection.
    bool waitClosed()
    {
        // Arriving data wakes the wait without ending it; only a lost connection or the deadline
        // does.
        const QDeadlineTimer deadline(10000);
        while (isOpen() && !deadline.hasExpired())
            m_socket.waitForReadyRead(50);
        return !isOpen();
    }

private:
    QSslSocket m_socket;
    // Received bytes that exchange() hasn't handed out yet, kept between calls.
    QByteArray m_buffer;
};

// Answered with 200 without a token, so it serves both as the first request and as proof that a
// connection still works.
const QByteArray discovery = "GET /discovery/v1/endpoints HTTP/1.1\r\nHost: x\r\n\r\n";

// Each test gets a service of its own; when it fails to start, the fatal assertion in SetUp()
// keeps the test body from running.
class LocalCloudKeepAlive : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.errorString().toStdString(); }
    Server server;
};

TEST_F(LocalCloudKeepAlive, laterRequestsOnAConnectionPassTheSameChecks)
{
    // Each row is the second request on a fresh connection. The ten gigabytes don't fit in 32
    // bits, and only one byte of them is sent, so the 413 has to come from the announced length.
    const struct
    {
        const char *name;
        QByteArray second;
        int status;
    } rows[] = {
        {"another request", discovery, 200},
        {"ten gigabytes announced",
         "POST /token/json/2/device/new HTTP/1.1\r\nContent-Length: 10000000000\r\n\r\n{", 413},
        {"chunked", "POST /token/json/2/device/new HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
         411},
        {"malformed", "GET / HTTP/1.1\r\nA b\r\n\r\n", 400},
        {"upgrade",
         "GET /notifications/ws/json/1 HTTP/1.1\r\nUpgrade: websocket\r\n"
         "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
         400},
    };
    for (const auto &row : rows) {
        Connection connection(server);
        ASSERT_EQ(connection.exchange(discovery), 200) << row.name;
        ASSERT_TRUE(connection.isOpen()) << row.name;
        QByteArray head;
        EXPECT_EQ(connection.exchange(row.second, &head), row.status)
            << row.name << ": " << head.toStdString();
    }
}

// A blob answered from its file, on a connection that stays open: whole, in part from a range
// and as a head alone, each followed by the next request on the same connection.
TEST_F(LocalCloudKeepAlive, blobAnswersLeaveTheConnectionOpen)
{
    HttpsClient client(server.url(), server.sslConfiguration());
    const PairedDevice device = pairDevice(server, client, "desktop-1");
    ASSERT_FALSE(device.userToken.isEmpty());
    // Many pieces, so that the answer goes out over many rounds of the peer's reading.
    QByteArray blob(8 * 1024 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same blob, and so the same path, on every run. The count is in
    // 32-bit words: 8388608 / 4 = 2097152.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(blob.data()), blob.size() / 4);
    const QString path = "/sync/v3/files/" + QString::fromLatin1(localcloud::sha256Hex(blob));
    HttpsClient::Headers headers = HttpsClient::bearer(device.userToken);
    headers.emplace_back("x-goog-hash", localcloud::googHashOf(blob));
    ASSERT_EQ(client.send("PUT", path, blob, headers).status, 200);
    // Ends without the blank line, so that a row can add a Range header before closing the head.
    const QByteArray fields
        = " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + device.userToken + "\r\n";
    const QByteArray get = "GET " + path.toLatin1() + fields;
    const struct
    {
        const char *name;
        QByteArray request;
        int status;
        QByteArray body;
        bool headOnly;
    } rows[] = {
        {"whole", get + "\r\n", 200, blob, false},
        {"from a range", get + "Range: bytes=1000-\r\n\r\n", 206, blob.mid(1000), false},
        {"head alone", "HEAD " + path.toLatin1() + fields + "\r\n", 200, {}, true},
        {"whole again", get + "\r\n", 200, blob, false},
    };
    Connection connection(server);
    for (const auto &row : rows) {
        QByteArray head;
        QByteArray body;
        // Fatal, because a mismatch could leave bytes of this answer to be read as the next one.
        ASSERT_EQ(connection.exchange(row.request, &head, &body, row.headOnly), row.status)
            << row.name << ": " << head.toStdString();
        // 8388608 for the whole blob and for HEAD, 8387608 for the range from byte 1000.
        EXPECT_TRUE(head.contains("\r\nContent-Length: "
                                  + QByteArray::number(row.headOnly ? blob.size() : row.body.size())
                                  + "\r\n"))
            << row.name << ": " << head.toStdString();
        // Compared inside EXPECT_TRUE, so that a failure prints the size and not megabytes of
        // content.
        EXPECT_TRUE(body == row.body) << row.name << ": " << body.size() << " bytes";
        EXPECT_FALSE(head.contains("Connection: close")) << row.name;
    }
    EXPECT_EQ(connection.exchange(discovery), 200);
}

// The same upgrade is refused as a second request and accepted as a first one, so the 400 comes
// from its place on the connection and not from its content.
TEST_F(LocalCloudKeepAlive, upgradeComesFirstOnAConnection)
{
    HttpsClient client(server.url(), server.sslConfiguration());
    const PairedDevice device = pairDevice(server, client, "desktop-1");
    ASSERT_FALSE(device.userToken.isEmpty());
    const QByteArray upgrade = "GET /notifications/ws/json/1 HTTP/1.1\r\nHost: x\r\n"
                               "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                               "Sec-WebSocket-Version: 13\r\n"
                               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                               "Authorization: Bearer "
        + device.userToken + "\r\n\r\n";
    {
        Connection connection(server);
        ASSERT_EQ(connection.exchange(discovery), 200);
        EXPECT_EQ(connection.exchange(upgrade), 400);
        EXPECT_TRUE(connection.waitClosed());
    }
    {
        Connection connection(server);
        EXPECT_EQ(connection.exchange(upgrade), 101);
        // Dropped without a closing handshake.
    }
    // The dropped WebSocket must neither keep the service from answering others nor from stopping.
    EXPECT_EQ(client.get("/discovery/v1/endpoints").status, 200);
    EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
}

TEST_F(LocalCloudKeepAlive, pipelinedRequestIsRefused)
{
    Connection connection(server);
    // Both requests go out in one write, and the first answer read is already the refusal, not a
    // 200.
    EXPECT_EQ(connection.exchange(discovery + discovery), 400);
    EXPECT_TRUE(connection.waitClosed());
}

TEST_F(LocalCloudKeepAlive, clientThatAsksForCloseGetsIt)
{
    // HTTP/1.1 keeps a connection open unless told otherwise, while HTTP/1.0 closes by default, so
    // the second request needs no header.
    for (const QByteArray &request :
         {QByteArray("GET /discovery/v1/endpoints HTTP/1.1\r\nConnection: close\r\n\r\n"),
          QByteArray("GET /discovery/v1/endpoints HTTP/1.0\r\n\r\n")}) {
        Connection connection(server);
        QByteArray head;
        EXPECT_EQ(connection.exchange(request, &head), 200) << request.toStdString();
        EXPECT_TRUE(head.contains("\r\nConnection: close")) << head.toStdString();
        EXPECT_TRUE(connection.waitClosed()) << request.toStdString();
    }
}

TEST_F(LocalCloudKeepAlive, connectionEndsAfterItsLastRequest)
{
    Connection connection(server);
    QByteArray head;
    // Requests 1 to 99 leave the connection open; the 100th, after the loop, is still answered in
    // full but announces the close.
    for (int index = 1; index < 100; ++index) {
        ASSERT_EQ(connection.exchange(discovery, &head), 200) << index;
        ASSERT_FALSE(head.contains("Connection: close")) << index;
    }
    EXPECT_EQ(connection.exchange(discovery, &head), 200);
    EXPECT_TRUE(head.contains("\r\nConnection: close")) << head.toStdString();
    EXPECT_TRUE(connection.waitClosed());
}

} // namespace
