// Faults on purpose: each kind changes only the requests it was set for, as a client sees
// them on the wire; a client that resumes after a cut reply puts the whole blob together.

#include "raw-exchange.h"
#include "sync-fixture.h"

#include "localcloud/testing/faults.h"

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
        {"a cloud without room",
         {{"kind", "status"}, {"status", 500}, {"error", "storage/write-failed"}},
         500,
         false,
         false,
         {},
         "errors.corvantine.no/storage/write-failed"},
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

} // namespace
