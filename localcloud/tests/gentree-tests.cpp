// The generation tree's calls on the wire: entry sessions that complete once their files
// arrived, listings, deletions, and the refusals of what no session announced.

#include "gentree-service.h"
#include "gentree-store.h"
#include "sync-fixture.h"

#include <QJsonArray>
#include <QUrlQuery>

namespace {

using namespace lctest;

const QString Entry = QStringLiteral("3f6c2a1e-0000-4000-8000-000000000001");

class LocalCloudGentree : public SyncFixture
{
protected:
    Response call(const QByteArray &method, const QString &path, const QJsonObject &body)
    {
        HttpsClient::Headers headers = identity();
        headers.append(std::pair<QByteArray, QByteArray>("qz-path", Entry.toUtf8()));
        return client->send(method, "/gentree/v1/" + path,
                            body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(), headers);
    }

    static QJsonObject op(int kind, const QString &path, const QByteArray &data = {})
    {
        return {{"hash", kind == 2 ? QString() : QString::fromLatin1(blobName(data))},
                {"op", kind},
                {"path", path},
                {"sizeBytes", kind == 2 ? 0 : data.size()}};
    }

    Response session(qint64 preGeneration, const QJsonArray &ops, const QString &uuid = Entry)
    {
        return call("POST", "EntrySession",
                    {{"ops", ops},
                     {"postEntryHash",
                      QString::fromLatin1(
                          blobName("entry " + uuid.toUtf8() + QByteArray::number(preGeneration)))},
                     {"preEntryGeneration", preGeneration},
                     {"uuid", uuid}});
    }

    Response putFile(const QByteArray &sessionId, const QString &path, const QByteArray &data,
                     std::optional<QByteArray> checksum = std::nullopt)
    {
        QUrlQuery query;
        query.addQueryItem("sessionId", QString::fromLatin1(sessionId));
        query.addQueryItem("filePath", path);
        HttpsClient::Headers headers = identity();
        headers.append(
            std::pair<QByteArray, QByteArray>("content-type", "application/octet-stream"));
        headers.append(std::pair<QByteArray, QByteArray>("qz-path", path.toUtf8()));
        headers.append(std::pair<QByteArray, QByteArray>(
            "x-goog-hash", checksum.value_or(localcloud::googHashOf(data))));
        return client->send("POST", "/gentree/v1/PutFile?" + query.toString(QUrl::FullyEncoded),
                            data, headers);
    }

    static QJsonObject payload(const Response &response)
    {
        return json(response).value("payload").toObject();
    }
    static QString state(const Response &response)
    {
        return payload(response).value("session").toObject().value("state").toString();
    }
    static QByteArray sessionId(const Response &response)
    {
        return payload(response).value("session").toObject().value("id").toString().toLatin1();
    }
};

TEST_F(LocalCloudGentree, sessionCompletesWhenItsFilesArriveAndEntriesFollowGenerations)
{
    const Response empty = call("GET", "GetEntries?generation=0", {});
    ASSERT_EQ(empty.status, 200) << empty.body.toStdString();
    EXPECT_TRUE(payload(empty).value("entries").toArray().isEmpty());
    EXPECT_EQ(payload(empty).value("library").toObject().value("generation").toInt(), 0);
    EXPECT_EQ(payload(empty).value("library").toObject().value("hash").toString(),
              QString(64, u'0'));

    const QByteArray content = "content", page = "a page of strokes";
    const Response opened
        = session(0, {op(0, Entry + ".content", content), op(0, Entry + "/page-1.qz", page)});
    ASSERT_EQ(opened.status, 200) << opened.body.toStdString();
    ASSERT_EQ(state(opened), "pending");
    const QByteArray id = sessionId(opened);
    const Response first = putFile(id, Entry + ".content", content);
    EXPECT_EQ(state(first), "pending") << first.body.toStdString();
    // Nothing of the session shows before it completes.
    EXPECT_TRUE(
        payload(call("GET", "GetEntries?generation=0", {})).value("entries").toArray().isEmpty());
    const Response last = putFile(id, Entry + "/page-1.qz", page);
    ASSERT_EQ(state(last), "completed") << last.body.toStdString();
    EXPECT_EQ(payload(last).value("library").toObject().value("generation").toInt(), 1);

    const QJsonArray entries
        = payload(call("GET", "GetEntries?generation=0", {})).value("entries").toArray();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0]["uuid"].toString(), Entry);
    EXPECT_EQ(entries[0]["generation"].toInt(), 1);
    EXPECT_EQ(entries[0]["sizeBytes"].toInt(), content.size() + page.size());
    const Response files = call("GET", "GetFiles?generation=0&entryUuid=" + Entry.toUpper(), {});
    const QJsonArray listed = payload(files).value("entries").toArray();
    ASSERT_EQ(listed.size(), 1) << files.body.toStdString();
    EXPECT_EQ(listed[0]["files"].toArray().size(), 2);
    EXPECT_EQ(listed[0]["files"][1]["path"].toString(), Entry + "/page-1.qz");
    EXPECT_EQ(listed[0]["files"][1]["hash"].toString().toLatin1(), blobName(page));

    const Response download = call("GET", "GetFile?fileHash=" + blobName(page), {});
    EXPECT_EQ(download.body, page);
    EXPECT_TRUE(checksumMatches(download, page));
    EXPECT_EQ(download.header("accept-ranges"), "bytes");

    // A session opened on the generation before loses.
    EXPECT_EQ(session(0, {op(0, Entry + ".content", "other")}).status, 412);
    // An update and a deletion; then deletions alone complete at once.
    const QByteArray changed = "changed content";
    const Response update
        = session(1, {op(1, Entry + ".content", changed), op(2, Entry + "/page-1.qz")});
    ASSERT_EQ(state(update), "pending");
    ASSERT_EQ(state(putFile(sessionId(update), Entry + ".content", changed)), "completed");
    EXPECT_EQ(payload(call("GET", "GetFiles?entryUuid=" + Entry, {}))
                  .value("entries")[0]["files"]
                  .toArray()
                  .size(),
              1);
    const Response deletion = session(2, {op(2, Entry + ".content")});
    EXPECT_EQ(state(deletion), "completed") << deletion.body.toStdString();

    EXPECT_EQ(call("POST", "DeleteEntry", {{"preEntryGeneration", 2}, {"uuid", Entry}}).status,
              412);
    EXPECT_EQ(call("POST", "DeleteEntry", {{"preEntryGeneration", 3}, {"uuid", Entry}}).status,
              200);
    EXPECT_TRUE(
        payload(call("GET", "GetEntries?generation=0", {})).value("entries").toArray().isEmpty());
    const QJsonArray changes
        = payload(call("GET", "GetEntries?generation=3", {})).value("entries").toArray();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes[0].toObject().contains("deletedAt"));
    EXPECT_EQ(changes[0]["generation"].toInt(), 4);
}

TEST_F(LocalCloudGentree, refusesWhatNoSessionAnnounced)
{
    const QByteArray content = "content";
    const struct
    {
        const char *name;
        QString uuid;
        QJsonArray ops;
    } sessions[] = {
        {"nil entry", "00000000-0000-0000-0000-000000000000", {op(0, Entry + ".content", content)}},
        {"path of another entry",
         Entry,
         {op(0, "7a0e0000-0000-4000-8000-000000000002.content", content)}},
        {"absolute path", Entry, {op(0, "/" + Entry + ".content", content)}},
        {"dot dot", Entry, {op(0, Entry + "/../x.content", content)}},
        {"backslash", Entry, {op(0, Entry + "\\x.content", content)}},
        {"twice the same path",
         Entry,
         {op(0, Entry + ".content", content), op(1, Entry + ".content", content)}},
        {"unknown op", Entry, {op(3, Entry + ".content", content)}},
        {"create without hash",
         Entry,
         {QJsonObject {{"op", 0}, {"path", Entry + ".content"}, {"sizeBytes", 7}}}},
    };
    for (const auto &row : sessions)
        EXPECT_EQ(session(0, row.ops, row.uuid).status, 400) << row.name;

    const Response opened = session(0, {op(0, Entry + ".content", content)});
    ASSERT_EQ(state(opened), "pending");
    const QByteArray id = sessionId(opened);
    const struct
    {
        const char *name;
        QByteArray session;
        QString path;
        QByteArray data;
        std::optional<QByteArray> checksum;
        int status;
        const char *problem;
    } uploads[] = {
        {"unknown session", "not-a-session", Entry + ".content", content, std::nullopt, 404,
         "gentree/session-not-found"},
        {"path not announced", id, Entry + ".metadata", content, std::nullopt, 400,
         "request/invalid-field"},
        {"other size", id, Entry + ".content", "contents", std::nullopt, 400,
         "gentree/size-mismatch"},
        {"other content", id, Entry + ".content", "CONTENT", std::nullopt, 400,
         "sync/hash-mismatch"},
        {"wrong checksum", id, Entry + ".content", content, localcloud::googHashOf("x"), 400,
         "sync/invalid-checksum"},
    };
    for (const auto &row : uploads) {
        const Response reply = putFile(row.session, row.path, row.data, row.checksum);
        EXPECT_EQ(reply.status, row.status) << row.name;
        EXPECT_EQ(reply.problemId().toStdString(), row.problem) << row.name;
    }
    EXPECT_EQ(state(putFile(id, Entry + ".content", content)), "completed");
    // A completed session takes nothing more.
    EXPECT_EQ(putFile(id, Entry + ".content", content).status, 404);
}

TEST(LocalCloudGentreeHashes, rollingSumAddsTheLanesOfTheHashes)
{
    const QByteArray empty = blobName("");
    const struct
    {
        const char *name;
        std::vector<QByteArray> hashes;
        QByteArray sum;
    } rows[] = {
        {"none", {}, QByteArray(64, '0')},
        {"one", {empty}, empty},
        {"empty twice",
         {empty, empty},
         "c761888531f8382835f7e99132df72484f5c83c8c9372698492b3236f0a570aa"},
        {"empty and abc",
         {empty, blobName("abc")},
         "9e28db0227fdebfedc3d35a6f71ddb47d7b1a387fab30de858a6987d6a52ce02"},
        {"in the other order",
         {blobName("abc"), empty},
         "9e28db0227fdebfedc3d35a6f71ddb47d7b1a387fab30de858a6987d6a52ce02"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(localcloud::rollingSum(row.hashes), row.sum) << row.name;
}

TEST(LocalCloudGentreeHashes, entryIdsAndPathsAreValidatedBeforeUse)
{
    EXPECT_EQ(localcloud::canonicalEntryId("{" + Entry.toUpper() + "}"), Entry);
    EXPECT_EQ(localcloud::canonicalEntryId("00000000-0000-0000-0000-000000000000"), QString());
    EXPECT_EQ(localcloud::canonicalEntryId("not a uuid"), QString());
    const struct
    {
        QString path;
        bool accepted;
    } rows[] = {
        {Entry + ".content", true},
        {Entry + "/page.qz", true},
        {Entry + "/sub/page.qz", true},
        {Entry, false},
        {Entry + "x.content", false},
        {Entry + "//page.qz", false},
        {Entry + "/./page.qz", false},
        {Entry + "/page.qz/", false},
        {Entry + QString(QChar(0)) + ".content", false},
        {Entry + "/" + QString(2000, u'a'), false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(localcloud::isEntryFilePath(row.path, Entry), row.accepted)
            << row.path.toStdString();
}

} // namespace
