#include "manager-fixture.h"

#include "testsupport/category-log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using http::Error;
using http::RequestId;
using http::RequestMethod;
using httptest::FakeResponse;

class ClientTest : public httptest::ManagerFixture
{ };

TEST_F(ClientTest, stampsItsHttpVersionOnRequestsItCreatesFromThenOn)
{
    const http::Request before = request();
    client->setHttpVersion(http::HttpVersion::Http2Disabled);
    const http::Request after = request();
    send(before);
    send(after);
    EXPECT_EQ(backend->sent[0].httpVersion(), http::HttpVersion::AllowHttp2);
    EXPECT_EQ(backend->sent[1].httpVersion(), http::HttpVersion::Http2Disabled);
}

TEST_F(ClientTest, abortOfAnUnknownIdOnlyLogs)
{
    qztest::CategoryLogCapture log("qz.http.manager");
    client->abort(RequestId(999999));
    EXPECT_EQ(log.messages().size(), 1u);
}

TEST_F(ClientTest, passesCacheAndConnectionRequestsToTheTransport)
{
    client->enableCache(true);
    EXPECT_TRUE(backend->cacheEnabled);
    client->clearConnectionCache(http::ClearConnectionCacheReason::HttpVersionChange);
    EXPECT_EQ(backend->clearReasons.back(), http::ClearConnectionCacheReason::HttpVersionChange);
}

class ConsolidationTest : public httptest::ManagerFixture
{
protected:
    struct Sharer
    {
        std::vector<RequestId> replyIds;
        std::vector<std::optional<Error>> errors;
        std::vector<std::pair<qint64, qint64>> progress;
    };

    void consolidate(http::Request made, const std::string &value, Sharer &sharer)
    {
        client->consolidateAndSend(
            std::move(made), value,
            [&sharer](const http::Reply &reply) {
                sharer.replyIds.push_back(reply.requestId());
                sharer.errors.push_back(reply.error());
            },
            [&sharer](qint64 done, qint64 total) {
                sharer.progress.push_back({done, total});
            });
    }
};

TEST_F(ConsolidationTest, twoUploadsOfTheSameValueGoOutOnceAndBothGetTheReply)
{
    const http::Request first = request(RequestMethod::Put);
    const http::Request second = request(RequestMethod::Put);
    Sharer a, b;
    qztest::CategoryLogCapture log("qz.http.client", true);
    consolidate(first, "blob-1", a);
    consolidate(second, "blob-1", b);
    EXPECT_EQ(backend->sent.size(), 1u);
    EXPECT_THAT(log.messages(),
                ::testing::Contains(QString::fromStdString("Consolidating request "
                                                           + http::formatRequestId(second.id())
                                                           + " with value blob-1, count=2")));
    backend->answerNext(FakeResponse::withStatus(200, "done"));
    EXPECT_EQ(a.replyIds, std::vector {first.id()});
    EXPECT_EQ(b.replyIds, std::vector {second.id()});
    const std::vector<std::pair<qint64, qint64>> progress = {{4, 4}};
    EXPECT_EQ(a.progress, progress);
    EXPECT_EQ(b.progress, progress);

    Sharer c;
    consolidate(request(RequestMethod::Put), "blob-1", c);
    EXPECT_EQ(backend->sent.size(), 2u);
}

TEST_F(ConsolidationTest, sharersAreServedInTheOrderTheirRequestsWereMade)
{
    const http::Request older = request(RequestMethod::Post);
    const http::Request newer = request(RequestMethod::Post);
    std::vector<RequestId> order;
    const auto record = [&order](const http::Reply &reply) { order.push_back(reply.requestId()); };
    client->consolidateAndSend(newer, "v", record, [](qint64, qint64) {});
    client->consolidateAndSend(older, "v", record, [](qint64, qint64) {});
    backend->answerNext(FakeResponse::withStatus(201));
    EXPECT_EQ(order, (std::vector {older.id(), newer.id()}));
}

TEST_F(ConsolidationTest, misuseSendsTheRequestAlone)
{
    struct Row
    {
        const char *name;
        RequestMethod method;
        std::string value;
        const char *warning;
    };
    const Row rows[] = {
        {"get", RequestMethod::Get, "v", "Request consolidation is only possible for Put/Post: "},
        {"empty value", RequestMethod::Put, "",
         "Request consolidation is only possible for non-empty values: "},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::CategoryLogCapture log("qz.http.client");
        Sharer first, second;
        consolidate(request(row.method), row.value, first);
        consolidate(request(row.method), row.value, second);
        EXPECT_EQ(backend->pending().size(), 2u);
        ASSERT_EQ(log.messages().size(), 2u);
        EXPECT_TRUE(log.messages()[0].startsWith(row.warning));
        manager->abortAllTransactions();
        EXPECT_EQ(first.replyIds.size(), 1u);
        EXPECT_EQ(second.replyIds.size(), 1u);
    }
}

TEST_F(ConsolidationTest, differentValuesNeverMerge)
{
    Sharer a, b;
    consolidate(request(RequestMethod::Put), "one", a);
    consolidate(request(RequestMethod::Put), "two", b);
    EXPECT_EQ(backend->sent.size(), 2u);
}

TEST_F(ConsolidationTest, anAbortBySharerAbortsTheUploadForAll)
{
    const http::Request first = request(RequestMethod::Put);
    const http::Request second = request(RequestMethod::Put);
    Sharer a, b;
    consolidate(first, "blob", a);
    consolidate(second, "blob", b);
    qztest::CategoryLogCapture log("qz.http.client", true);
    client->abort(second.id());
    EXPECT_TRUE(backend->pending().empty());
    EXPECT_EQ(a.errors, std::vector<std::optional<Error>> {Error::OperationCanceledError});
    EXPECT_EQ(b.errors, std::vector<std::optional<Error>> {Error::OperationCanceledError});
    EXPECT_EQ(b.replyIds, std::vector {second.id()});
    EXPECT_EQ(log.messages().front(),
              QString::fromStdString("Aborting consolidated request "
                                     + http::formatRequestId(first.id()) + " by "
                                     + http::formatRequestId(second.id())));
}

TEST_F(ConsolidationTest, aSecondAbortAfterTheFanOutReachesTheManager)
{
    // The manager answers an abort at once, so the record is gone before anyone can abort
    // again: the second abort is the manager's to log.
    const http::Request first = request(RequestMethod::Put);
    const http::Request second = request(RequestMethod::Put);
    Sharer a, b;
    consolidate(first, "blob", a);
    consolidate(second, "blob", b);
    client->abort(first.id());
    qztest::CategoryLogCapture log("qz.http.manager");
    client->abort(second.id());
    EXPECT_EQ(
        log.messages(),
        std::vector<QString> {QString::fromStdString("Tried to abort non-existing transaction id "
                                                     + http::formatRequestId(second.id()))});
    EXPECT_EQ(a.replyIds.size(), 1u);
    EXPECT_EQ(b.replyIds.size(), 1u);
}

TEST_F(ConsolidationTest, theOnlySharerAbortsQuietly)
{
    const http::Request only = request(RequestMethod::Put);
    Sharer a;
    consolidate(only, "blob", a);
    qztest::CategoryLogCapture log("qz.http.client", true);
    client->abort(only.id());
    for (const QString &message : log.messages())
        EXPECT_FALSE(message.startsWith("Aborting consolidated request")) << message.toStdString();
    EXPECT_TRUE(backend->pending().empty());
    EXPECT_EQ(a.errors, std::vector<std::optional<Error>> {Error::OperationCanceledError});
}

TEST_F(ConsolidationTest, anOfflineReplyArrivesBeforeTheCallReturns)
{
    manager->setAvailability(LinkProvider::Offline);
    Sharer a, b;
    consolidate(request(RequestMethod::Put), "blob", a);
    EXPECT_EQ(a.errors, std::vector<std::optional<Error>> {Error::UnspecifiedNetworkError});
    // The record went with the reply: the next request starts afresh.
    consolidate(request(RequestMethod::Put), "blob", b);
    EXPECT_EQ(b.errors.size(), 1u);
}

TEST_F(ConsolidationTest, destroyingTheClientDropsTheSharersUncalled)
{
    Sharer a, b;
    consolidate(request(RequestMethod::Put), "blob", a);
    consolidate(request(RequestMethod::Put), "blob", b);
    client.reset();
    EXPECT_TRUE(backend->pending().empty());
    EXPECT_TRUE(a.replyIds.empty());
    EXPECT_TRUE(b.replyIds.empty());
    client = manager->createClient(QZ_HTTP_CALLER);
}

} // namespace
