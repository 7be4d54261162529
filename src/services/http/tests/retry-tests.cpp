#include "manager-fixture.h"

#include "http/retry-delay.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using http::Error;
using http::Header;
using httptest::FakeResponse;

class RetryTest : public httptest::ManagerFixture
{
protected:
    // Moves the clock to just before the retry of a pause and then onto it; true when the
    // request went out again exactly then.
    bool retriedAfter(milliseconds pause)
    {
        const milliseconds wait = ceil<seconds>(pause);
        clock.advance(wait - 1ms);
        if (!backend->pending().empty())
            return false;
        clock.advance(1ms);
        return backend->pending().size() == 1;
    }
};

TEST_F(RetryTest, a503IsRetriedFourTimesWithGrowingBackOffThenDelivered)
{
    const auto replies = send(request());
    const milliseconds bases[] = {500ms, 3000ms, 10000ms, 30000ms};
    for (const milliseconds base : bases) {
        SCOPED_TRACE(base.count());
        ASSERT_TRUE(backend->answerNext(FakeResponse::withStatus(503)));
        ASSERT_FALSE(hostDelays.empty());
        const milliseconds pause = hostDelays.back().pause();
        EXPECT_GE(pause, base);
        // The jitter stays under a tenth of the base.
        EXPECT_LT(pause.count() * 10, base.count() * 11);
        EXPECT_EQ(replies->count(), 0);
        EXPECT_TRUE(retriedAfter(pause));
    }
    ASSERT_TRUE(backend->answerNext(FakeResponse::withStatus(503)));
    ASSERT_EQ(replies->count(), 1);
    EXPECT_EQ(replies->last().status, 503);
    EXPECT_EQ(backend->sent.size(), 5u);
    EXPECT_EQ(hostDelays.size(), 4u);
}

TEST_F(RetryTest, retryAfterSetsThePauseWithinItsBounds)
{
    struct Row
    {
        const char *name;
        int status;
        const char *retryAfter;
        // None: not retried, the reply reaches the caller.
        std::optional<milliseconds> low, high;
        // Not retried, the host is held this long all the same.
        std::optional<milliseconds> held = std::nullopt;
    };
    const Row rows[] = {
        {"503 after 1 s is raised to 2 s", 503, "1", 2000ms, 2000ms},
        {"503 after 2 s", 503, "2", 2000ms, 2000ms},
        {"503 after 120 s", 503, "120", 120000ms, 120000ms},
        {"503 after 180 s", 503, "180", 180000ms, 180000ms},
        {"503 after 181 s", 503, "181", std::nullopt, std::nullopt, 181000ms},
        {"503 with a date takes the back-off", 503, "Wed, 21 Oct 2015 07:28:00 GMT", 500ms, 549ms},
        {"404 after 10 s", 404, "10", 10000ms, 10000ms},
        {"302 after 3 s", 302, "3", 3000ms, 3000ms},
    };
    int index = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        hostDelays.clear();
        const auto replies = send(requestForRow(index++));
        ASSERT_TRUE(backend->answerNext(
            FakeResponse::withStatus(row.status).header(Header::retryAfter, row.retryAfter)));
        if (!row.low) {
            ASSERT_EQ(replies->count(), 1);
            EXPECT_EQ(replies->last().status, row.status);
            // The cloud asked for the wait: a request sent after the reply keeps to it.
            ASSERT_EQ(hostDelays.size(), 1u);
            EXPECT_EQ(hostDelays[0].pause(), *row.held);
            const auto next = send(requestForRow(index - 1));
            EXPECT_TRUE(retriedAfter(hostDelays[0].pause()));
            ASSERT_TRUE(backend->answerNext(FakeResponse::withStatus(200)));
            EXPECT_EQ(next->count(), 1);
            continue;
        }
        ASSERT_EQ(hostDelays.size(), 1u);
        EXPECT_GE(hostDelays[0].pause(), *row.low);
        EXPECT_LE(hostDelays[0].pause(), *row.high);
        EXPECT_EQ(replies->count(), 0);
        EXPECT_TRUE(retriedAfter(hostDelays[0].pause()));
        ASSERT_TRUE(backend->answerNext(FakeResponse::withStatus(200)));
        EXPECT_EQ(replies->count(), 1);
    }
}

TEST_F(RetryTest, onlyTheTransientStatusesAreRetriedWithoutRetryAfter)
{
    struct Row
    {
        int status;
        bool retried;
    };
    const Row rows[] = {{408, true},  {425, true},  {429, true},  {500, true},  {502, true},
                        {503, true},  {504, true},  {400, false}, {401, false}, {404, false},
                        {409, false}, {501, false}, {505, false}, {302, false}, {200, false}};
    int index = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.status);
        const auto replies = send(requestForRow(index++));
        ASSERT_TRUE(backend->answerNext(FakeResponse::withStatus(row.status)));
        EXPECT_EQ(replies->count(), row.retried ? 0 : 1);
        manager->abortAllTransactions();
    }
}

TEST_F(RetryTest, aRequestWithoutRetryTakesItsFirstReply)
{
    http::Request made = request();
    made.setRetry(http::Retry::None);
    const auto replies = send(made);
    ASSERT_TRUE(backend->answerNext(FakeResponse::withStatus(503)));
    ASSERT_EQ(replies->count(), 1);
    EXPECT_EQ(replies->last().status, 503);
}

TEST_F(RetryTest, aReplyWithoutStatusIsRetriedOnlyForAnUnstreamedReceiptError)
{
    struct Row
    {
        const char *name;
        Error error;
        bool streamed;
        bool retried;
    };
    const Row rows[] = {
        {"host not found", Error::HostNotFoundError, false, false},
        {"receipt error", Error::ResponseReceiptError, false, true},
        {"receipt error while streaming", Error::ResponseReceiptError, true, false},
    };
    int index = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        http::TransferCallbacks callbacks;
        if (row.streamed)
            callbacks.downloadRead = [](http::ReplyReader &reader) { reader.readAll(); };
        const auto replies = send(requestForRow(index++), callbacks);
        ASSERT_TRUE(backend->answerNext(FakeResponse::failure(row.error)));
        EXPECT_EQ(replies->count(), row.retried ? 0 : 1);
        if (!row.retried) {
            EXPECT_EQ(replies->last().error, row.error);
        }
        manager->abortAllTransactions();
    }
}

TEST_F(RetryTest, a401IsRequeuedForANewTokenFourTimesThenATokenFailure)
{
    const auto replies = send(request(http::RequestMethod::Get, http::AuthMode::Token));
    for (int requeue = 1; requeue <= 4; ++requeue) {
        SCOPED_TRACE(requeue);
        ASSERT_TRUE(backend->answerNext(FakeResponse::withStatus(401)));
        EXPECT_EQ(provider->refreshCalls, requeue);
        EXPECT_TRUE(backend->pending().empty());
        provider->setToken("token-" + QByteArray::number(requeue + 1));
        provider->announce();
        ASSERT_EQ(backend->pending().size(), 1u);
        EXPECT_EQ(backend->sent.back().header(Header::authorization),
                  "Bearer token-" + std::to_string(requeue + 1));
    }
    ASSERT_TRUE(backend->answerNext(FakeResponse::withStatus(401)));
    ASSERT_EQ(replies->count(), 1);
    EXPECT_EQ(replies->last().error, Error::TokenFailureError);
    EXPECT_EQ(replies->last().status, std::nullopt);
}

TEST_F(RetryTest, a401WithoutTheAccountTokenReachesTheCaller)
{
    const auto replies = send(request());
    ASSERT_TRUE(backend->answerNext(FakeResponse::withStatus(401)));
    ASSERT_EQ(replies->count(), 1);
    EXPECT_EQ(replies->last().status, 401);
    EXPECT_EQ(provider->refreshCalls, 0);
}

TEST_F(RetryTest, anExpiredStorageLinkStartsAgainAtTheFirstUrlWithTheToken)
{
    const QByteArray expired = "<?xml version='1.0'?><Error><Code>ExpiredToken</Code></Error>";
    http::Request made = request(http::RequestMethod::Get, http::AuthMode::Token, "/blob/1");
    made.setMode(http::RedirectMode::Follow);
    const auto replies = send(made);
    ASSERT_TRUE(backend->answerNext(FakeResponse::withStatus(302).header(
        Header::location, "https://storage.cloud.test/blob/1?signature=abc")));
    ASSERT_EQ(backend->sent.size(), 2u);
    EXPECT_FALSE(backend->sent[1].hasHeader(Header::authorization));
    ASSERT_TRUE(backend->answerNext(FakeResponse::withStatus(400, expired)));
    ASSERT_EQ(hostDelays.size(), 1u);
    EXPECT_TRUE(retriedAfter(hostDelays[0].pause()));
    const http::Request &again = backend->sent.back();
    EXPECT_EQ(again.url().toString(), "https://api.cloud.test/blob/1");
    EXPECT_EQ(again.header(Header::authorization), "Bearer token-1");

    // Without a saved URL the same reply is the caller's.
    ASSERT_TRUE(backend->answerNext(FakeResponse::withStatus(400, expired)));
    ASSERT_EQ(replies->count(), 1);
    EXPECT_EQ(replies->last().status, 400);
    EXPECT_EQ(replies->last().body, expired);
}

TEST(RetryDelayForAttempt, usesTheLongestBaseOutsideTheTable)
{
    for (const unsigned attempt : {0u, 5u, 7u}) {
        const milliseconds delay = http::detail::retryDelayForAttempt(attempt);
        EXPECT_GE(delay, 30000ms) << attempt;
        EXPECT_LT(delay, 33000ms) << attempt;
    }
}

} // namespace
