// Bodies as the service takes and gives them: a request that its head does not authorise has
// its body left unread, the body of an upload goes to disk as it comes, and a download leaves
// the blob's file as the connection takes it, so that neither a stranger's uploads nor a
// client's own blobs hold the service's memory.

#include "checksums.h"
#include "pairing.h"
#include "raw-exchange.h"

#include "localcloud/testing/blob-stream.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <iostream>
#include <memory>
#include <vector>

namespace {

using namespace lctest;

constexpr qint64 MiB = 1024 * 1024;
constexpr int WaitMs = 120000;

// The service's resident memory a while after a change, once it has stopped moving: freed
// memory goes back to the system a little after the connections that held it are gone.
qint64 settledResidentKiB(const Server &server)
{
    qint64 last = server.residentKiB().value_or(-1);
    for (int round = 0; round < 20; ++round) {
        QTest::qWait(100);
        const qint64 now = server.residentKiB().value_or(-1);
        if (std::abs(now - last) < 1024)
            return now;
        last = now;
    }
    return last;
}

PairedDevice pairedDevice(Server &server)
{
    HttpsClient client(server.url(), server.sslConfiguration());
    return pairDevice(server, client, QStringLiteral("desktop-1"));
}

// One connection sending a head and then as much of its body as the service takes, as fast as
// it takes it, and reading whatever comes back.
class BodySender
{
public:
    BodySender(const Server &server, QByteArray head, QByteArray body)
        : m_head(std::move(head)), m_body(std::move(body))
    {
        QSslConfiguration tls = server.sslConfiguration();
        tls.setCaCertificates(server.certificateAuthority());
        m_socket.setSslConfiguration(tls);
        QObject::connect(&m_socket, &QSslSocket::encrypted, &m_socket, [this] {
            m_socket.write(m_head);
            m_headSent = true;
            fill();
        });
        QObject::connect(&m_socket, &QSslSocket::encryptedBytesWritten, &m_socket,
                         [this] { fill(); });
        QObject::connect(&m_socket, &QIODevice::readyRead, &m_socket,
                         [this] { m_received += m_socket.readAll(); });
        QObject::connect(&m_socket, &QAbstractSocket::errorOccurred, &m_socket,
                         [this] { m_error = m_socket.errorString(); });
        m_socket.connectToHostEncrypted(server.host(), server.port());
    }
    QString error() const { return m_error; }

    bool done() const
    {
        return m_socket.state() == QAbstractSocket::UnconnectedState
            || (m_sent == m_body.size() && m_received.contains("\r\n\r\n")
                && m_received.size() >= answerLength());
    }
    int status() const
    {
        return m_received.startsWith("HTTP/1.1 ") ? m_received.mid(9, 3).toInt() : 0;
    }
    QByteArray received() const { return m_received; }
    qint64 sent() const { return m_sent; }

private:
    qsizetype answerLength() const
    {
        const qsizetype end = m_received.indexOf("\r\n\r\n");
        const qsizetype field = m_received.toLower().indexOf("content-length: ");
        if (end < 0 || field < 0 || field > end)
            return m_received.size();
        return end + 4 + m_received.mid(field + 16, 20).split('\r').front().toLongLong();
    }

    // A few pieces in flight at a time, so that the sender holds little and goes as fast as
    // the service reads.
    void fill()
    {
        constexpr qint64 Piece = 256 * 1024;
        while (m_headSent && m_socket.state() == QAbstractSocket::ConnectedState
               && m_sent < m_body.size()
               && m_socket.encryptedBytesToWrite() + m_socket.bytesToWrite() < 4 * Piece) {
            const qint64 size = std::min<qint64>(Piece, m_body.size() - m_sent);
            m_socket.write(m_body.constData() + m_sent, size);
            m_sent += size;
        }
    }

    QSslSocket m_socket;
    QByteArray m_head;
    QByteArray m_body;
    bool m_headSent = false;
    qint64 m_sent = 0;
    QByteArray m_received;
    QString m_error;
};

// The service's largest resident memory until every sender is done.
qint64 peakWhileSending(const Server &server,
                        const std::vector<std::unique_ptr<BodySender>> &senders)
{
    qint64 peak = server.residentKiB().value_or(0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            peak = std::max(peak, server.residentKiB().value_or(0));
            return std::all_of(senders.begin(), senders.end(),
                               [](const auto &sender) { return sender->done(); });
        },
        WaitMs));
    return peak;
}

QByteArray uploadHead(const QByteArray &target, qint64 length, const QByteArray &token,
                      const QByteArray &checksum = {})
{
    QByteArray head = "PUT " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        + "Content-Type: application/octet-stream\r\n"
        + "qz-filename: 3f6c2a1e-0000-4000-8000-000000000001.content\r\n"
        + "Content-Length: " + QByteArray::number(length) + "\r\n";
    if (!token.isEmpty())
        head += "Authorization: Bearer " + token + "\r\n";
    if (!checksum.isEmpty())
        head += "x-goog-hash: " + checksum + "\r\n";
    return head + "\r\n";
}

const QByteArray SomeName = localcloud::sha256Hex("some blob");

TEST(LocalCloudUploadBody, requestWithoutAValidTokenIsRefusedOnItsHead)
{
    Server server;
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const struct
    {
        const char *name;
        QByteArray head;
    } rows[] = {
        {"blob upload without a token", uploadHead("/sync/v3/files/" + SomeName, 64 * MiB, {})},
        {"blob upload with a made-up token",
         uploadHead("/sync/v3/files/" + SomeName, 64 * MiB, "a.b.c")},
        {"file of an entry session without a token",
         "POST /gentree/v1/PutFile?sessionId=x&filePath=y HTTP/1.1\r\nHost: 127.0.0.1\r\n"
         "Content-Length: 67108864\r\n\r\n"},
        {"entry session without a token",
         "POST /gentree/v1/EntrySession HTTP/1.1\r\nHost: 127.0.0.1\r\n"
         "Content-Length: 1048576\r\n\r\n"},
        {"handwriting without a token",
         "POST /convert/v1/handwriting HTTP/1.1\r\nHost: 127.0.0.1\r\n"
         "Content-Length: 1048576\r\n\r\n"},
        {"root update without a token",
         "PUT /sync/v3/root HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\n"},
        // The routes read these as the paths above.
        {"blob upload without a token, its path percent-encoded",
         uploadHead("/%73ync/v3/files/" + SomeName, 64 * 1024, {})},
        {"root update without a token, its path percent-encoded",
         "PUT /%73ync/v3/root HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\n"},
    };
    for (const auto &row : rows) {
        // Only the head: an answer that needs the body never comes.
        const RawAnswer answer = rawExchange(server, row.head, 20000);
        EXPECT_EQ(answer.status, 401) << row.name << ": " << answer.head.toStdString();
        EXPECT_TRUE(answer.closed) << row.name;
    }
}

TEST(LocalCloudUploadBody, unsignedUploadsDoNotHoldTheServicesMemory)
{
    Server server;
    ASSERT_TRUE(server.start({.measuredMemory = true})) << server.errorString().toStdString();
    const qint64 before = settledResidentKiB(server);
    // What a stranger sends: whole uploads at the largest size, at once, without a token.
    constexpr int Connections = 16;
    const QByteArray body(64 * MiB, 'x');
    std::vector<std::unique_ptr<BodySender>> senders;
    for (int index = 0; index < Connections; ++index)
        senders.push_back(std::make_unique<BodySender>(
            server, uploadHead("/sync/v3/files/" + SomeName, body.size(), {}), body));
    const qint64 peak = peakWhileSending(server, senders);
    for (const auto &sender : senders)
        EXPECT_NE(sender->status(), 200) << sender->received().left(200).toStdString();
    senders.clear();
    const qint64 after = settledResidentKiB(server);
    std::cout << "service memory " << before << " KiB before, " << peak << " KiB at most, " << after
              << " KiB after" << std::endl;
    // Each of them would hold a body of 64 MiB, and more while it grows.
    EXPECT_LT(peak - before, 256 * 1024);
    EXPECT_LT(after - before, 64 * 1024);
    EXPECT_TRUE(server.isRunning());
}

TEST(LocalCloudUploadBody, signedUploadsGoToDiskAsTheyCome)
{
    Server server;
    ASSERT_TRUE(server.start({.measuredMemory = true})) << server.errorString().toStdString();
    const PairedDevice device = pairedDevice(server);
    ASSERT_FALSE(device.userToken.isEmpty());
    const qint64 before = settledResidentKiB(server);
    constexpr int Uploads = 4;
    std::vector<QByteArray> blobs;
    std::vector<QByteArray> heads;
    for (int index = 0; index < Uploads; ++index) {
        QByteArray blob(24 * MiB, Qt::Uninitialized);
        QRandomGenerator generator(quint32(index + 1));
        generator.fillRange(reinterpret_cast<quint32 *>(blob.data()), blob.size() / 4);
        heads.push_back(uploadHead("/sync/v3/files/" + localcloud::sha256Hex(blob), blob.size(),
                                   device.userToken, localcloud::googHashOf(blob)));
        blobs.push_back(std::move(blob));
    }
    // Only once every body is made: a sender sends its hello when this thread's events are
    // next seen, and on a loaded machine making the bodies after the first connection kept
    // its hello back past the service's hello deadline, which closed it.
    std::vector<std::unique_ptr<BodySender>> senders;
    for (int index = 0; index < Uploads; ++index)
        senders.push_back(std::make_unique<BodySender>(server, heads[index], blobs[index]));
    const qint64 peak = peakWhileSending(server, senders);
    for (const auto &sender : senders)
        EXPECT_EQ(sender->status(), 200)
            << sender->error().toStdString() << ": " << sender->received().left(400).toStdString();
    senders.clear();
    const qint64 after = settledResidentKiB(server);
    std::cout << "service memory " << before << " KiB before, " << peak << " KiB at most, " << after
              << " KiB after" << std::endl;
    // Held whole, the four would take 96 MiB at least.
    EXPECT_LT(peak - before, 64 * 1024);
    EXPECT_LT(after - before, 32 * 1024);

    HttpsClient client(server.url(), server.sslConfiguration());
    for (const QByteArray &blob : blobs) {
        const Response stored
            = client.get("/sync/v3/files/" + QString::fromLatin1(localcloud::sha256Hex(blob)),
                         HttpsClient::bearer(device.userToken));
        EXPECT_EQ(stored.status, 200);
        EXPECT_TRUE(stored.body == blob) << stored.body.size() << " bytes";
    }
}

// One blob far larger than anything the service should hold, stored and fetched back: the
// service's peak above idle stays a small part of it either way.
TEST(LocalCloudUploadBody, aLargeBlobGoesInAndOutWithoutBeingHeld)
{
    constexpr qint64 Size = 64 * MiB;
    constexpr qint64 BoundKiB = 16 * 1024;
    Server server;
    ASSERT_TRUE(server.start({.measuredMemory = true})) << server.errorString().toStdString();
    const PairedDevice device = pairedDevice(server);
    ASSERT_FALSE(device.userToken.isEmpty());
    const localcloud::testing::MadeBlob blob
        = localcloud::testing::describeBlob(Size, 83, &localcloud::crc32c::extend);
    const qint64 idle = settledResidentKiB(server);
    ASSERT_TRUE(server.resetPeakResident());

    const auto stored = localcloud::testing::putStreamed(
        server, device.userToken, blob, localcloud::googHash(blob.checksum), WaitMs);
    ASSERT_EQ(stored.status, 200) << stored.error.toStdString();
    const qint64 afterUpload = server.peakResidentKiB().value_or(-1);
    const auto fetched
        = localcloud::testing::getStreamed(server, device.userToken, blob.name, WaitMs);
    const qint64 afterDownload = server.peakResidentKiB().value_or(-1);
    std::cout << "service memory " << idle << " KiB idle, at most " << afterUpload
              << " KiB storing and " << afterDownload << " KiB serving a blob of " << Size / 1024
              << " KiB" << std::endl;
    EXPECT_EQ(fetched.status, 200) << fetched.error.toStdString();
    EXPECT_EQ(fetched.bodyBytes, Size);
    EXPECT_EQ(fetched.bodySha256, blob.name);
    EXPECT_LT(afterUpload - idle, BoundKiB);
    EXPECT_LT(afterDownload - idle, BoundKiB);
}

// A blob stored again under its name while it is being served, as a document's schema is, goes
// out as it was when its answer began: not part old and part new.
TEST(LocalCloudUploadBody, aBlobStoredAgainWhileServedGoesOutAsItWas)
{
    Server server;
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const PairedDevice device = pairedDevice(server);
    ASSERT_FALSE(device.userToken.isEmpty());
    // Far more than the connection's buffers on both sides hold.
    constexpr qint64 Size = 32 * MiB;
    const QString path = "/sync/v3/files/" + QString::fromLatin1(SomeName);
    HttpsClient client(server.url(), server.sslConfiguration());
    const auto store = [&](char fill) {
        const QByteArray body(Size, fill);
        HttpsClient::Headers headers = HttpsClient::bearer(device.userToken);
        headers.emplace_back("x-goog-hash", localcloud::googHashOf(body));
        headers.emplace_back("qz-filename", "3f6c2a1e-0000-4000-8000-000000000001.docSchema");
        return client.send("PUT", path, body, headers).status;
    };
    ASSERT_EQ(store('a'), 200);

    QSslSocket reader;
    reader.setSslConfiguration(server.sslConfiguration());
    // Reads only when asked: what the service sends waits in its buffers meanwhile.
    reader.setReadBufferSize(64 * 1024);
    reader.connectToHostEncrypted(server.host(), server.port());
    ASSERT_TRUE(reader.waitForEncrypted(WaitMs)) << reader.errorString().toStdString();
    reader.write("GET " + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer "
                 + device.userToken + "\r\nConnection: close\r\n\r\n");
    QByteArray received;
    const QDeadlineTimer deadline(WaitMs);
    while (!received.contains("\r\n\r\n") && !deadline.hasExpired()) {
        reader.waitForReadyRead(100);
        received += reader.readAll();
    }
    ASSERT_TRUE(received.startsWith("HTTP/1.1 200 ")) << received.left(200).toStdString();
    ASSERT_EQ(store('b'), 200);
    // The rest as it comes: a socket whose bounded buffer is full is not woken by new bytes.
    reader.setReadBufferSize(0);
    const qsizetype bodyStart = received.indexOf("\r\n\r\n") + 4;
    while (received.size() - bodyStart < Size && !deadline.hasExpired()
           && (reader.bytesAvailable() > 0 || reader.state() == QAbstractSocket::ConnectedState)) {
        reader.waitForReadyRead(100);
        received += reader.readAll();
    }
    const QByteArray body = received.mid(bodyStart);
    EXPECT_EQ(body.size(), Size);
    EXPECT_TRUE(body == QByteArray(Size, 'a'))
        << body.count('b') << " bytes of the blob stored after the answer began";
    EXPECT_TRUE(received.left(bodyStart).contains("x-goog-hash: "
                                                  + localcloud::googHashOf(QByteArray(Size, 'a'))));
}

// A refused body announced beyond anything the service would read is not read at all: its
// connection closes soon after the answer, however long its client would go on sending.
TEST(LocalCloudUploadBody, aRefusedBodyAnnouncedBeyondTheBoundIsNotRead)
{
    Server server;
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const QByteArray head = "POST /token/json/2/device/new HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Length: 1000000000000000\r\n\r\n";
    BodySender sender(server, head, QByteArray(64 * MiB, 'x'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sender.done(); }, WaitMs));
    EXPECT_EQ(sender.status(), 413) << sender.received().left(200).toStdString();
    // What the kernel's buffers took before the close, not the whole of it.
    EXPECT_LT(sender.sent(), 32 * MiB);
}

// An upload cut short takes its file with its connection, without waiting for another one to
// come.
TEST(LocalCloudUploadBody, aCutUploadFreesItsFileWhenItsConnectionEnds)
{
    Server server;
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const PairedDevice device = pairedDevice(server);
    ASSERT_FALSE(device.userToken.isEmpty());
    // The service's files there, which may be nameless until they are stored: by its
    // descriptors.
    const QString incoming = server.dataFolder() + QStringLiteral("/incoming/");
    const auto spooled = [&] {
        const QString descriptors = QStringLiteral("/proc/%1/fd").arg(server.processId());
        int count = 0;
        for (const QFileInfo &link : QDir(descriptors).entryInfoList(QDir::System | QDir::Files))
            count += link.symLinkTarget().startsWith(incoming) ? 1 : 0;
        return count;
    };
    // Half of what each announces.
    constexpr int Uploads = 3;
    std::vector<std::unique_ptr<BodySender>> senders;
    for (int index = 0; index < Uploads; ++index) {
        senders.push_back(std::make_unique<BodySender>(
            server, uploadHead("/sync/v3/files/" + SomeName, 2 * MiB, device.userToken),
            QByteArray(MiB, 'x')));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return spooled() == Uploads; }, WaitMs)) << spooled();
    senders.clear();
    EXPECT_TRUE(QTest::qWaitFor([&] { return spooled() == 0; }, WaitMs))
        << spooled() << " files left";
}

} // namespace

namespace {

TEST(LocalCloudUploadBody, startRemovesCutUploadsAndRefusesALinkInTheirPlace)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString outside = root.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    QFile kept(outside + "/kept");
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    const struct
    {
        const char *name;
        bool link;
    } rows[] = {{"a folder of cut uploads", false}, {"a link to another folder", true}};
    for (const auto &row : rows) {
        const QString data = root.filePath(row.link ? "linked" : "plain");
        ASSERT_TRUE(QDir().mkpath(data)) << row.name;
        const QString incoming = data + "/incoming";
        if (row.link) {
            ASSERT_TRUE(QFile::link(outside, incoming)) << row.name;
        } else {
            ASSERT_TRUE(QDir().mkpath(incoming));
            QFile cut(incoming + "/upload-abcdef");
            ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
            cut.write("half a blob");
        }
        Server server;
        localcloud::testing::ServerOptions options;
        options.dataFolder = data;
        if (row.link) {
            // A data folder that holds a link is refused whole, before anything in it is
            // touched: the link and what it leads to stay as they were.
            EXPECT_FALSE(server.start(options)) << row.name;
            EXPECT_TRUE(server.errorString().contains("is a link"))
                << row.name << ": " << server.errorString().toStdString();
            EXPECT_TRUE(QFileInfo(incoming).isSymLink()) << row.name;
        } else {
            ASSERT_TRUE(server.start(options))
                << row.name << ": " << server.errorString().toStdString();
            EXPECT_TRUE(QDir(incoming).isEmpty()) << row.name;
            EXPECT_TRUE(server.stop()) << row.name;
        }
        EXPECT_TRUE(QFile::exists(outside + "/kept")) << row.name;
    }
}

} // namespace
