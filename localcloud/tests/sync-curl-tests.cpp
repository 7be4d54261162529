// The sync calls on the wire as curl sends and reads them: statuses, the checksum and range
// fields, and the bodies byte for byte.

#include "checksums.h"
#include "curl-fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

using namespace lctest;

// Pairs a device before each test and keeps its user token, which call() sends along with every
// request.
class LocalCloudSyncCurl : public LocalCloudCurl
{
protected:
    void SetUp() override
    {
        LocalCloudCurl::SetUp();
        // A skip or fatal failure in the base class returns only from the base's SetUp, so it has
        // to be looked for here before the server is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        HttpsClient https(server.url(), server.sslConfiguration());
        token = pairDevice(server, https, "curl-sync").userToken;
        ASSERT_FALSE(token.isEmpty());
    }

    // The response of a call with the token, without waiting for 100-continue.
    CurlRun call(const QStringList &arguments)
    {
        // An empty Expect: keeps curl from adding that header to larger uploads. An interim 100
        // reply would otherwise come first in the output, and the status checks and head() would
        // read it in place of the real answer.
        return curl(QStringList {"-H", "Authorization: Bearer " + QString::fromLatin1(token), "-H",
                                 "Expect:"}
                    + arguments);
    }

    // Writes the data to a file of its own and returns it in curl's @path form. Bytes such as NUL
    // could not be passed in an argument, and --data-binary sends the file unchanged. The counter
    // keeps several bodies in one test apart.
    QString file(const QByteArray &data)
    {
        const QString path = files.filePath(QString::number(++count));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(data) == data.size());
        return "@" + path;
    }

    static QByteArray head(const CurlRun &run) { return run.out.left(run.out.indexOf("\r\n\r\n")); }
    static QByteArray body(const CurlRun &run)
    {
        return run.out.mid(run.out.indexOf("\r\n\r\n") + 4);
    }
    // The name must be given in lower case, since only the line is lowered before comparing. The
    // value keeps its own case, and trimming drops the carriage return that splitting at line
    // feeds leaves. A field that is absent gives an empty value.
    static QByteArray field(const CurlRun &run, const QByteArray &name)
    {
        for (const QByteArray &line : head(run).split('\n')) {
            if (line.toLower().startsWith(name + ':'))
                return line.mid(name.size() + 1).trimmed();
        }
        return {};
    }

    QByteArray token;
    QTemporaryDir files;
    int count = 0;
};

// The steps build on each other: the blob stored first is what check-files later finds, and the
// root set at generation 0 is what the second update, the missing list and the check then meet.
TEST_F(LocalCloudSyncCurl, syncOneFiveOnTheWire)
{
    const CurlRun none = call({url("/sync/v4/root")});
    ASSERT_EQ(none.exitCode, 0);
    EXPECT_TRUE(none.out.startsWith("HTTP/1.1 404 ")) << none.out.toStdString();
    EXPECT_EQ(field(none, "content-type"), "application/problem+json");
    EXPECT_TRUE(body(none).contains("/sync/root-not-found")) << none.out.toStdString();

    QByteArray data;
    for (int index = 0; index < 5000; ++index)
        data += char(index * 11);
    // The pattern runs through all 256 byte values, as 11 is odd, so the body holds NUL and line
    // ends too. It repeats every 256 bytes.
    const QString blob = "/sync/v3/files/" + QString::fromLatin1(localcloud::sha256Hex(data));
    const QString checksum = "x-goog-hash: " + QString::fromLatin1(localcloud::googHashOf(data));
    // The name in the URL fits the data and only the checksum does not, so the refusal must come
    // from the checksum.
    const CurlRun damaged = call({"-X", "PUT", "--data-binary", file(data), "-H",
                                  "x-goog-hash: crc32c=AAAAAA==", url(blob)});
    EXPECT_TRUE(damaged.out.startsWith("HTTP/1.1 400 ")) << damaged.out.toStdString();
    EXPECT_TRUE(body(damaged).contains(R"("message":"invalid checksum")"));
    const CurlRun stored = call({"-X", "PUT", "--data-binary", file(data), "-H", checksum, "-H",
                                 "content-type: application/octet-stream", url(blob)});
    EXPECT_TRUE(stored.out.startsWith("HTTP/1.1 200 ")) << stored.out.toStdString();

    const CurlRun whole = call({url(blob)});
    EXPECT_TRUE(whole.out.startsWith("HTTP/1.1 200 "));
    EXPECT_EQ(field(whole, "x-goog-hash"), localcloud::googHashOf(data));
    EXPECT_EQ(field(whole, "accept-ranges"), "bytes");
    EXPECT_EQ(field(whole, "content-length"), "5000");
    EXPECT_EQ(body(whole), data);
    // An open range from byte 1000 of 5000 gives the last 4000 bytes, and content-range counts its
    // end inclusively, hence 4999.
    const CurlRun tail = call({"-H", "Range: bytes=1000-", url(blob)});
    EXPECT_TRUE(tail.out.startsWith("HTTP/1.1 206 ")) << head(tail).toStdString();
    EXPECT_EQ(field(tail, "content-range"), "bytes 1000-4999/5000");
    // Even on a partial reply the checksum is the whole blob's, so a client can check it only
    // after joining the parts.
    EXPECT_EQ(field(tail, "x-goog-hash"), localcloud::googHashOf(data));
    EXPECT_EQ(body(tail), data.mid(1000));

    const QByteArray hash = localcloud::sha256Hex("root");
    // The checksum sent with a root update is taken over the text of the hash, not over the JSON
    // body that carries it.
    const QStringList rootHeaders {"-H", "content-type: application/json", "-H",
                                   "x-goog-hash: "
                                       + QString::fromLatin1(localcloud::googHashOf(hash))};
    // Generation 0 stands for an account that has no root yet; the update is accepted on that
    // basis and moves it to 1.
    const QByteArray update = R"({"broadcast": true, "generation": 0, "hash": ")" + hash + "\"}";
    const CurlRun swapped = call(QStringList {"-X", "PUT", "--data-binary", file(update)}
                                 + rootHeaders + QStringList {url("/sync/v3/root")});
    EXPECT_TRUE(swapped.out.startsWith("HTTP/1.1 200 ")) << swapped.out.toStdString();
    EXPECT_EQ(body(swapped), R"({"generation":1})");
    // The very same update again still names generation 0, while the root is now at 1, so it loses
    // with 412.
    const CurlRun lost = call(QStringList {"-X", "PUT", "--data-binary", file(update)} + rootHeaders
                              + QStringList {url("/sync/v3/root")});
    EXPECT_TRUE(lost.out.startsWith("HTTP/1.1 412 ")) << lost.out.toStdString();

    const CurlRun root = call({url("/sync/v4/root")});
    EXPECT_EQ(field(root, "x-goog-hash"), localcloud::googHashOf(body(root)));
    // Still 1: the refused update changed nothing.
    EXPECT_EQ(QJsonDocument::fromJson(body(root)).object().value("generation").toInt(), 1);
    // The root's schema was never uploaded: the account misses it.
    const CurlRun missing = call({url("/sync/v3/missing")});
    EXPECT_EQ(field(missing, "x-goog-hash"), localcloud::googHashOf(body(missing)));
    EXPECT_EQ(body(missing), R"({"hashes":[")" + hash + "\"]}");
    // Asks about two hashes, the stored blob's and the root's. Only the second was never uploaded,
    // so it alone comes back.
    const CurlRun checked
        = call({"--data-binary",
                file(R"({"filename": "root", "files": [")" + localcloud::sha256Hex(data) + "\", \""
                     + hash + R"("], "reason": "Logout"})"),
                "-H", "content-type: application/json", url("/sync/v3/check-files")});
    EXPECT_EQ(body(checked), R"({"missingFiles":[")" + hash + "\"]}");
    EXPECT_EQ(field(checked, "x-goog-hash"), localcloud::googHashOf(body(checked)));

    const CurlRun report = call({"--data-binary", file(R"({"messages": [], "result": "Success"})"),
                                 "-H", "content-type: application/json", url("/sync/reports/v1")});
    EXPECT_TRUE(report.out.startsWith("HTTP/1.1 200 ")) << report.out.toStdString();
}

// Takes one entry with a single file through a whole session: opening it, uploading the file and
// reading the content back by its hash.
TEST_F(LocalCloudSyncCurl, gentreeSessionOnTheWire)
{
    const QString entry = "3f6c2a1e-0000-4000-8000-000000000001";
    const QByteArray data = "the content";
    // The postEntryHash is a hash of a hash: the hex text of the file's SHA-256 is hashed again,
    // not the content.
    const QByteArray session
        = QJsonDocument(
              QJsonObject {
                  {"ops",
                   QJsonArray {
                       QJsonObject {{"hash", QString::fromLatin1(localcloud::sha256Hex(data))},
                                    {"op", 0},
                                    {"path", entry + ".content"},
                                    {"sizeBytes", data.size()}}}},
                  {"postEntryHash",
                   QString::fromLatin1(localcloud::sha256Hex(localcloud::sha256Hex(data)))},
                  {"preEntryGeneration", 0},
                  {"uuid", entry}})
              .toJson();
    const CurlRun opened
        = call({"--data-binary", file(session), "-H", "content-type: application/json",
                url("/gentree/v1/EntrySession")});
    // Fatal, because the upload below needs the session id from this reply.
    ASSERT_TRUE(opened.out.startsWith("HTTP/1.1 200 ")) << opened.out.toStdString();
    const QJsonObject pending
        = QJsonDocument::fromJson(body(opened)).object()["payload"].toObject();
    EXPECT_EQ(pending["session"]["state"].toString(), "pending");
    // The filePath has to be the path named in the session's op, the entry's id followed by
    // .content.
    const CurlRun put
        = call({"--data-binary", file(data), "-H",
                "x-goog-hash: " + QString::fromLatin1(localcloud::googHashOf(data)),
                url("/gentree/v1/PutFile?sessionId=" + pending["session"]["id"].toString()
                    + "&filePath=" + entry + ".content")});
    ASSERT_TRUE(put.out.startsWith("HTTP/1.1 200 ")) << put.out.toStdString();
    // The session lists one file, so this upload completes it without a further call, and the same
    // reply already shows the library moved on to generation 1.
    const QJsonObject completed = QJsonDocument::fromJson(body(put)).object()["payload"].toObject();
    EXPECT_EQ(completed["session"]["state"].toString(), "completed");
    EXPECT_EQ(completed["library"]["generation"].toInt(), 1);
    const CurlRun download = call(
        {url("/gentree/v1/GetFile?fileHash=" + QString::fromLatin1(localcloud::sha256Hex(data)))});
    EXPECT_EQ(body(download), data);
    EXPECT_EQ(field(download, "x-goog-hash"), localcloud::googHashOf(data));
}

} // namespace
