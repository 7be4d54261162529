// 20 clients upload and download 2,000 blobs of 1 KiB to 4 MiB and make 200 root updates at
// once against the service on 127.0.0.1. No timing is asserted: the run must end within its
// deadline with every blob back as it went up, and it reports the service's memory.

#include "checksums.h"
#include "load-run.h"

#include "localcloud/testing/pairing.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace {

using localcloud::testing::HttpsClient;
using localcloud::testing::Server;

constexpr int SyncClients = 20;
constexpr int BlobsPerClient = 100;
constexpr int RootUpdatesPerClient = 10;
constexpr int SyncDeadlineMs = 900000;

// Sizes spread evenly over the orders of magnitude from 1 KiB to 4 MiB, so that both small
// and large transfers count without the run moving gigabytes.
QByteArray blobOf(quint32 seed)
{
    QRandomGenerator random(seed);
    const double exponent = 10.0 + random.generateDouble() * 12.0;
    QByteArray data(qsizetype(std::pow(2.0, exponent)), Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
    return data;
}

class SyncLoadClient
{
public:
    SyncLoadClient(Server &server, int index, QByteArray token, std::vector<QString> &errors)
        : m_server(server), m_index(index), m_token(std::move(token)), m_errors(errors)
    {
        // Each connection builds its TLS context from the configuration: the system's
        // authorities as well would be most of what the clients do.
        m_configuration = server.sslConfiguration();
        m_configuration.setCaCertificates(server.certificateAuthority());
    }

    void start() { next(); }
    bool done() const { return m_done; }
    int rootConflicts() const { return m_conflicts; }
    qint64 bytes() const { return m_bytes; }

private:
    QNetworkRequest request(const QString &path) const
    {
        QNetworkRequest request(m_server.url(path));
        request.setSslConfiguration(m_configuration);
        request.setRawHeader("authorization", "Bearer " + m_token);
        return request;
    }

    void next()
    {
        if (m_blobs == BlobsPerClient && m_roots == RootUpdatesPerClient) {
            m_done = true;
            return;
        }
        if (m_roots < RootUpdatesPerClient && m_blobs >= (m_roots + 1) * 10)
            readRoot();
        else
            upload();
    }

    void upload()
    {
        const QByteArray data = blobOf(quint32(m_index * BlobsPerClient + m_blobs));
        const QString path = "/sync/v3/files/" + QString::fromLatin1(localcloud::sha256Hex(data));
        QNetworkRequest put = request(path);
        put.setRawHeader("content-type", "application/octet-stream");
        put.setRawHeader("x-goog-hash", localcloud::googHashOf(data));
        // Named as a PUT, not as a custom verb, so that the client sends it again when a
        // reused connection turns out closed before any answer: a blob under its hash can be
        // stored twice. A root update may not: it is sent as a custom verb, never again.
        finish(m_manager.put(put, data), {200}, [this, path, data](int, QByteArray) {
            finish(m_manager.get(request(path)), {200}, [this, data](int, const QByteArray &body) {
                if (body != data)
                    fail("a blob came back changed");
                m_bytes += 2 * data.size();
                ++m_blobs;
                next();
            });
        });
    }

    void readRoot()
    {
        finish(m_manager.get(request("/sync/v4/root")), {200, 404},
               [this](int status, const QByteArray &body) {
                   const qint64 generation = status == 404
                       ? 0
                       : QJsonDocument::fromJson(body).object().value("generation").toInteger();
                   updateRoot(generation);
               });
    }

    void updateRoot(qint64 generation)
    {
        const QByteArray hash = localcloud::sha256Hex(QByteArray::number(m_index) + '/'
                                                      + QByteArray::number(m_roots));
        QNetworkRequest put = request("/sync/v3/root");
        put.setRawHeader("content-type", "application/json");
        put.setRawHeader("x-goog-hash", localcloud::googHashOf(hash));
        const QByteArray body = QJsonDocument(QJsonObject {{"broadcast", true},
                                                           {"generation", generation},
                                                           {"hash", QString::fromLatin1(hash)}})
                                    .toJson();
        finish(m_manager.sendCustomRequest(put, "PUT", body), {200, 412},
               [this](int status, const QByteArray &) {
                   // A lost race reads the root again, as a client starts a new sync.
                   if (status == 412) {
                       ++m_conflicts;
                       readRoot();
                       return;
                   }
                   ++m_roots;
                   next();
               });
    }

    void finish(QNetworkReply *reply, std::vector<int> expected,
                std::function<void(int, const QByteArray &)> then)
    {
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, expected, then] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (std::find(expected.begin(), expected.end(), status) == expected.end()) {
                fail(QStringLiteral("%1 %2: %3")
                         .arg(reply->url().path())
                         .arg(status)
                         .arg(reply->errorString()));
                m_done = true;
                return;
            }
            then(status, reply->readAll());
        });
    }

    void fail(const QString &error)
    {
        m_errors.push_back(QStringLiteral("client %1: %2").arg(m_index).arg(error));
    }

    Server &m_server;
    const int m_index;
    const QByteArray m_token;
    std::vector<QString> &m_errors;
    QSslConfiguration m_configuration;
    QNetworkAccessManager m_manager;
    int m_blobs = 0;
    int m_roots = 0;
    int m_conflicts = 0;
    qint64 m_bytes = 0;
    bool m_done = false;
};

TEST(LocalCloudSyncLoad, blobsAndRootUpdatesFromConcurrentClients)
{
    Server server;
    ASSERT_TRUE(lctest::startForLoad(server, SyncDeadlineMs)) << server.errorString().toStdString();
    HttpsClient https(server.url(), server.sslConfiguration());
    std::vector<QString> errors;
    std::vector<std::unique_ptr<SyncLoadClient>> clients;
    QByteArray firstToken;
    for (int index = 0; index < SyncClients; ++index) {
        const auto device
            = localcloud::testing::pairDevice(server, https, QStringLiteral("load-%1").arg(index));
        ASSERT_FALSE(device.userToken.isEmpty());
        if (index == 0)
            firstToken = device.userToken;
        clients.push_back(
            std::make_unique<SyncLoadClient>(server, index, device.userToken, errors));
    }
    const lctest::LoadRun run = lctest::runLoad(server, clients, SyncDeadlineMs);
    qint64 bytes = 0;
    int conflicts = 0;
    for (const auto &client : clients) {
        bytes += client->bytes();
        conflicts += client->rootConflicts();
    }

    std::cout << "sync load: " << SyncClients * BlobsPerClient << " blobs ("
              << bytes / (1024 * 1024) << " MiB up and down) and "
              << SyncClients * RootUpdatesPerClient << " root updates (" << conflicts
              << " lost races) from " << SyncClients << " clients in " << run.seconds
              << " s; service memory " << run.residentKiBBefore.value_or(-1) << " KiB before, "
              << run.residentKiBAfter.value_or(-1) << " KiB after" << std::endl;
    EXPECT_TRUE(run.finished) << "not done within " << SyncDeadlineMs / 1000 << " s";
    for (size_t index = 0; index < std::min<size_t>(errors.size(), 5); ++index)
        ADD_FAILURE() << errors[index].toStdString();
    EXPECT_TRUE(errors.empty()) << errors.size() << " errors";
    // Every update won once: the generation counts them all.
    const QJsonObject root
        = QJsonDocument::fromJson(https.get("/sync/v4/root", HttpsClient::bearer(firstToken)).body)
              .object();
    EXPECT_EQ(root.value("generation").toInteger(), SyncClients * RootUpdatesPerClient);
    EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
}

} // namespace
