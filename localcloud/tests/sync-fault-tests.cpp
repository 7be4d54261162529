// Faults on purpose: each kind changes only the requests it was set for, as a client sees
// them on the wire; a client that resumes after a cut reply puts the whole blob together.

#include "raw-exchange.h"
#include "sync-fixture.h"

#include "localcloud/testing/faults.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using namespace lctest;
using localcloud::testing::setFault;

class LocalCloudSyncFaults : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        for (int index = 0; index < 5000; ++index)
            data += char(index * 13);
        ASSERT_EQ(putBlob(data).status, 200);
    }

    Response fault(const QJsonObject &body) { return setFault(*client, device.userToken, body); }

    RawAnswer rawGet(const QByteArray &path, const QByteArray &extra = {})
    {
        return rawExchange(server,
                           "GET " + path
                               + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                 "authorization: Bearer "
                               + device.userToken + "\r\n" + extra + "Connection: close\r\n\r\n");
    }

    QByteArray data;
};

TEST_F(LocalCloudSyncFaults, cutReplyIsResumedWithARangeToTheWholeBlob)
{
    const QByteArray path = "/sync/v3/files/" + blobName(data);
    ASSERT_EQ(fault({{"kind", "cut"}, {"path", "/sync/v3/files/"}, {"bytes", 3000}}).status, 200);
    const RawAnswer cut = rawGet(path);
    EXPECT_EQ(cut.status, 200);
    EXPECT_TRUE(cut.closed);
    EXPECT_TRUE(cut.head.contains("\r\nContent-Length: 5000\r\n")) << cut.head.toStdString();
    EXPECT_TRUE(cut.head.contains("\r\naccept-ranges: bytes\r\n"));
    ASSERT_EQ(cut.body, data.left(3000));

    // As a client resumes: from what it has, appending the rest.
    const Response rest
        = getFile(blobName(data), "bytes=" + QByteArray::number(cut.body.size()) + "-");
    EXPECT_EQ(rest.status, 206);
    EXPECT_EQ(cut.body + rest.body, data);
    EXPECT_TRUE(checksumMatches(rest, cut.body + rest.body));
    // The fault was for one request.
    EXPECT_EQ(getFile(blobName(data)).body, data);
}

TEST_F(LocalCloudSyncFaults, eachKindChangesTheReplyItWasSetFor)
{
    const struct
    {
        const char *name;
        QJsonObject fault;
        int status;
        // The reply's body is the blob's.
        bool body;
        bool checksumRight;
        std::vector<std::pair<QByteArray, QByteArray>> headers;
        // In the reply's body.
        const char *says = nullptr;
    } rows[] = {
        {"wrong checksum", {{"kind", "checksum"}}, 200, true, false, {}},
        {"server error", {{"kind", "status"}, {"status", 502}}, 502, false, false, {}},
        {"default server error", {{"kind", "status"}}, 503, false, false, {}, "fault/injected"},
        {"a cloud without room, for a while",
         {{"kind", "status"}, {"status", 507}, {"error", "storage/full"}, {"seconds", 30}},
         507,
         false,
         false,
         {{"retry-after", "30"}},
         "errors.corvantine.no/storage/full"},
        {"rate limit",
         {{"kind", "ratelimit"}, {"seconds", 7}},
         429,
         false,
         false,
         {{"x-ratelimit-limit", "100"}, {"x-ratelimit-remaining", "0"}, {"retry-after", "7"}}},
        {"delay", {{"kind", "delay"}, {"milliseconds", 200}}, 200, true, true, {}},
    };
    for (const auto &row : rows) {
        QJsonObject body = row.fault;
        body.insert("path", "/sync/v3/files/");
        ASSERT_EQ(fault(body).status, 200) << row.name;
        const Response reply = getFile(blobName(data));
        EXPECT_EQ(reply.status, row.status) << row.name;
        EXPECT_EQ(reply.body == data, row.body) << row.name;
        if (row.body) {
            EXPECT_EQ(checksumMatches(reply, data), row.checksumRight) << row.name;
        }
        for (const auto &[name, value] : row.headers)
            EXPECT_EQ(reply.header(name), value) << row.name << " " << name.toStdString();
        if (row.says) {
            EXPECT_TRUE(reply.body.contains(row.says))
                << row.name << ": " << reply.body.toStdString();
        }
        const Response after = getFile(blobName(data));
        EXPECT_EQ(after.status, 200) << row.name;
        EXPECT_TRUE(checksumMatches(after, data)) << row.name;
    }
}

TEST_F(LocalCloudSyncFaults, faultsCountTheirRequestsKeepToTheirPathAndClear)
{
    ASSERT_EQ(fault({{"kind", "status"}, {"path", "/sync/v3/root"}, {"count", 2}}).status, 200);
    // Another path is not touched, and a refused update stores nothing.
    EXPECT_EQ(getFile(blobName(data)).status, 200);
    EXPECT_EQ(putRoot(0, blobName(data)).status, 503);
    EXPECT_EQ(putRoot(0, blobName(data)).status, 503);
    EXPECT_EQ(getRoot().status, 404);
    EXPECT_EQ(putRoot(0, blobName(data)).status, 200);

    ASSERT_EQ(fault({{"kind", "status"}, {"path", "/sync/"}, {"count", 100}}).status, 200);
    EXPECT_EQ(getRoot().status, 503);
    ASSERT_EQ(fault({{"kind", "clear"}}).status, 200);
    EXPECT_EQ(getRoot().status, 200);

    const struct
    {
        const char *name;
        QJsonObject fault;
    } refused[] = {
        {"unknown kind", {{"kind", "explode"}, {"path", "/sync/"}}},
        {"no path", {{"kind", "cut"}}},
        {"relative path", {{"kind", "cut"}, {"path", "sync/"}}},
        {"status below 500", {{"kind", "status"}, {"path", "/sync/"}, {"status", 404}}},
        {"count 0", {{"kind", "status"}, {"path", "/sync/"}, {"count", 0}}},
        {"fractional bytes", {{"kind", "cut"}, {"path", "/sync/"}, {"bytes", 1.5}}},
        {"long delay", {{"kind", "delay"}, {"path", "/sync/"}, {"milliseconds", 600000}}},
        {"an error id that is none", {{"kind", "status"}, {"path", "/sync/"}, {"error", "no id"}}},
        {"an error id not text", {{"kind", "status"}, {"path", "/sync/"}, {"error", 500}}},
    };
    for (const auto &row : refused)
        EXPECT_EQ(fault(row.fault).status, 400) << row.name;
    EXPECT_EQ(client->post("/localcloud/v1/faults", R"({"kind": "clear"})").status, 401);
}

// An upload that the cloud's disk cannot take is refused as a cloud without room only when the
// disk has none left; a data folder removed under the running service is a failure of its own,
// which a client must not take for a full cloud.
TEST(LocalCloudStorageFailure, anUploadIsRefusedForWantOfRoomOnlyWhenTheDiskHasNone)
{
    // A file system of a megabyte that only the service sees, in a mount namespace of its own.
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit
        || probe.exitCode() != 0)
        GTEST_SKIP() << "this machine gives no mount namespace for a small file system";
    probe.close();

    // Bodies that the gate writes to a file as they come, and bodies short enough that it
    // holds them and the store's worker makes their files; the short ones are sent, each
    // another, until the disk has taken as many as it can.
    const struct
    {
        const char *name;
        bool smallDisk;
        bool folderRemoved;
        qsizetype bodyBytes;
        int status;
        const char *says;
    } rows[] = {
        {"a disk without room", true, false, 2 * 1024 * 1024, 507,
         "errors.corvantine.no/storage/full"},
        {"the data folder removed", false, true, 2 * 1024 * 1024, 500,
         "errors.corvantine.no/storage/write-failed"},
        {"short uploads on a disk without room", true, false, 200 * 1024, 507,
         "errors.corvantine.no/storage/full"},
        {"a short upload with the data folder removed", false, true, 200 * 1024, 500,
         "errors.corvantine.no/storage/write-failed"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir temporary;
        ASSERT_TRUE(temporary.isValid());
        localcloud::testing::ServerOptions options;
        options.dataFolder = temporary.filePath(QStringLiteral("localcloud"));
        Server server;
        ASSERT_TRUE(server.start(options)) << server.errorString().toStdString();
        const PairedDevice device = [&] {
            HttpsClient pairing(server.url(), server.sslConfiguration());
            return pairDevice(server, pairing, QStringLiteral("desktop-1"));
        }();
        ASSERT_FALSE(device.userToken.isEmpty());
        if (row.smallDisk) {
            // Started again on a disk of its own, with copies of what it holds: the account,
            // the device and the certificates, which this process reads where they were.
            ASSERT_TRUE(server.stop()) << server.log().toStdString();
            options.launcher
                = {QStringLiteral("unshare"),
                   QStringLiteral("-rm"),
                   QStringLiteral("--"),
                   QStringLiteral("sh"),
                   QStringLiteral("-c"),
                   QStringLiteral("cp -a \"$0\" \"$0.kept\" "
                                  "&& mount -t tmpfs -o size=1m,mode=0700 tmpfs \"$0\" "
                                  "&& cp -a \"$0.kept/.\" \"$0\" && rm -rf \"$0.kept\" "
                                  "&& exec \"$@\""),
                   options.dataFolder};
            ASSERT_TRUE(server.start(options)) << server.errorString().toStdString();
        }
        HttpsClient client(server.url(), server.sslConfiguration());
        if (row.folderRemoved) {
            ASSERT_TRUE(QDir(options.dataFolder).removeRecursively());
        }
        HttpsClient::Headers headers = HttpsClient::bearer(device.userToken);
        headers.append(std::pair<QByteArray, QByteArray>("qz-sync-id",
                                                         "0f8fad5b-d9cb-469f-a165-70867728950e"));
        headers.append(std::pair<QByteArray, QByteArray>("qz-batch-number", "1"));
        headers.append(
            std::pair<QByteArray, QByteArray>("content-type", "application/octet-stream"));
        headers.append(std::pair<QByteArray, QByteArray>(
            "qz-filename", "3f6c2a1e-0000-4000-8000-000000000001.pdf"));
        // Far more than a disk of a megabyte takes.
        Response reply;
        for (int sent = 0; sent < 16; ++sent) {
            QByteArray body(row.bodyBytes, '\0');
            for (qsizetype index = 0; index < body.size(); ++index)
                body[index] = char(((index + sent) * 7919) >> 3);
            HttpsClient::Headers sending = headers;
            sending.append(
                std::pair<QByteArray, QByteArray>("x-goog-hash", localcloud::googHashOf(body)));
            reply = client.send("PUT", "/sync/v3/files/" + QString::fromLatin1(blobName(body)),
                                body, sending);
            if (reply.status != 200)
                break;
        }
        EXPECT_EQ(reply.status, row.status) << reply.body.toStdString();
        EXPECT_TRUE(reply.body.contains(row.says)) << reply.body.toStdString();
    }
}

} // namespace
