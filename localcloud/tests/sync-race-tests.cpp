// What concurrency and crashes leave: racing root updates have one winner per generation, a
// torn upload leaves nothing, and a service killed among uploads keeps every one it answered.

#include "sync-fixture.h"

#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTest>

#include <csignal>

namespace {

using namespace lctest;

class LocalCloudSyncRace : public SyncFixture
{
protected:
    // Sends without waiting; the reply is the caller's.
    QNetworkReply *start(const QByteArray &method, const QString &path, const QByteArray &body,
                         const HttpsClient::Headers &headers)
    {
        QNetworkRequest request(server.url(path));
        request.setSslConfiguration(server.sslConfiguration());
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        return manager.sendCustomRequest(request, method, body);
    }

    QNetworkReply *startRootUpdate(qint64 generation, const QByteArray &hash)
    {
        HttpsClient::Headers headers = identity();
        headers.append(std::pair<QByteArray, QByteArray>("content-type", "application/json"));
        headers.append(
            std::pair<QByteArray, QByteArray>("x-goog-hash", localcloud::googHashOf(hash)));
        return start("PUT", "/sync/v3/root", rootBody(generation, hash, false), headers);
    }

    QNetworkReply *startUpload(const QByteArray &data)
    {
        HttpsClient::Headers headers = identity();
        headers.append(
            std::pair<QByteArray, QByteArray>("content-type", "application/octet-stream"));
        headers.append(
            std::pair<QByteArray, QByteArray>("x-goog-hash", localcloud::googHashOf(data)));
        return start("PUT", "/sync/v3/files/" + QString::fromLatin1(blobName(data)), data, headers);
    }

    static int status(QNetworkReply *reply)
    {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    // The names of the blob files under the data folder.
    QStringList blobFiles() const
    {
        QStringList names;
        QDirIterator files(server.dataFolder() + "/blobs", QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext())
            names.append(QFileInfo(files.next()).fileName());
        return names;
    }

    QNetworkAccessManager manager;
};

TEST_F(LocalCloudSyncRace, twentyClientsRacingForEachGenerationHaveOneWinner)
{
    constexpr int Clients = 20;
    qint64 generation = 0;
    for (int round = 0; round < 5; ++round) {
        std::vector<QNetworkReply *> replies;
        for (int client = 0; client < Clients; ++client)
            replies.push_back(startRootUpdate(
                generation,
                blobName(QByteArray::number(round) + '/' + QByteArray::number(client))));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return std::all_of(replies.begin(), replies.end(),
                                   [](QNetworkReply *reply) { return reply->isFinished(); });
            },
            30000));
        int winners = 0, losers = 0;
        QByteArray winningHash;
        for (int client = 0; client < Clients; ++client) {
            QNetworkReply *reply = replies[size_t(client)];
            if (status(reply) == 200) {
                ++winners;
                EXPECT_EQ(json({200, reply->readAll(), {}, {}, {}}).value("generation").toInteger(),
                          generation + 1);
                winningHash
                    = blobName(QByteArray::number(round) + '/' + QByteArray::number(client));
            } else if (status(reply) == 412) {
                ++losers;
            }
            reply->deleteLater();
        }
        EXPECT_EQ(winners, 1) << "round " << round;
        EXPECT_EQ(losers, Clients - 1) << "round " << round;
        const QJsonObject root = json(getRoot());
        EXPECT_EQ(root.value("hash").toString().toLatin1(), winningHash) << "round " << round;
        generation = root.value("generation").toInteger();
        EXPECT_EQ(generation, round + 1);
    }
}

TEST_F(LocalCloudSyncRace, tornUploadLeavesNothingVisible)
{
    const QByteArray data(256 * 1024, 'x');
    const QByteArray name = blobName(data);
    {
        QSslSocket socket;
        socket.setSslConfiguration(server.sslConfiguration());
        socket.connectToHostEncrypted(server.host(), server.port());
        ASSERT_TRUE(socket.waitForEncrypted(10000));
        socket.write("PUT /sync/v3/files/" + name
                     + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                       "authorization: Bearer "
                     + device.userToken
                     + "\r\n"
                       "x-goog-hash: "
                     + localcloud::googHashOf(data)
                     + "\r\n"
                       "Content-Length: "
                     + QByteArray::number(data.size()) + "\r\n\r\n");
        // Half the body, then the client is gone.
        socket.write(data.left(data.size() / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return socket.bytesToWrite() == 0; }, 10000));
        socket.abort();
    }
    // The service goes on, and the blob is neither served nor on disk in any form.
    const Response after = getFile(name);
    EXPECT_EQ(after.status, 404) << after.errorString.toStdString() << server.log().toStdString();
    EXPECT_TRUE(blobFiles().isEmpty()) << blobFiles().join(' ').toStdString();
    ASSERT_EQ(putFile(name, data).status, 200);
    EXPECT_EQ(getFile(name).body, data);
    EXPECT_EQ(blobFiles(), QStringList {QString::fromLatin1(name)});
}

TEST_F(LocalCloudSyncRace, killedAmongUploadsTheServiceKeepsEveryOneItAnswered)
{
    constexpr int Uploads = 100;
    std::vector<QByteArray> blobs;
    QRandomGenerator random(49);
    for (int index = 0; index < Uploads; ++index) {
        QByteArray data(int(random.bounded(1024, 64 * 1024)), Qt::Uninitialized);
        for (char &byte : data)
            byte = char(random.bounded(256));
        blobs.push_back(data);
    }
    std::vector<QNetworkReply *> replies;
    for (const QByteArray &data : blobs)
        replies.push_back(startUpload(data));
    const auto answered = [&] {
        return std::count_if(replies.begin(), replies.end(),
                             [](QNetworkReply *reply) { return reply->isFinished(); });
    };
    // Killed once some answers came back, while others are under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered() >= Uploads / 4; }, 30000));
    const qint64 pid = server.processId();
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered() == Uploads; }, 30000));
    std::vector<QByteArray> acknowledged;
    for (size_t index = 0; index < replies.size(); ++index) {
        if (status(replies[index]) == 200)
            acknowledged.push_back(blobs[index]);
        replies[index]->deleteLater();
    }
    EXPECT_GE(acknowledged.size(), size_t(Uploads / 4));
    server.kill();
    ASSERT_TRUE(server.restart()) << server.errorString().toStdString();
    for (const QByteArray &data : acknowledged) {
        const Response stored = getFile(blobName(data));
        ASSERT_EQ(stored.status, 200) << blobName(data).toStdString();
        EXPECT_EQ(stored.body, data);
    }
    // What was not answered may be there or not, but never damaged; a temporary file that
    // the kill left is never served under its blob's name.
    for (const QString &file : blobFiles()) {
        if (file.endsWith(".tmp"))
            continue;
        const Response stored = getFile(file.toLatin1());
        EXPECT_EQ(blobName(stored.body), file.toLatin1());
    }
}

} // namespace
