#include "manager-fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using http::Header;
using httptest::FakeResponse;

class PacingTest : public httptest::ManagerFixture
{
protected:
    // A 503 with a pause of whole seconds: the retry delay is exactly the header's.
    void pauseHost(int seconds)
    {
        ASSERT_TRUE(backend->answerNext(
            FakeResponse::withStatus(503).header(Header::retryAfter, QByteArray::number(seconds))));
    }
};

TEST_F(PacingTest, aRetryPausesItsHostAndRunsOnAWholeSecond)
{
    send(request());
    const steady_clock::time_point start = clock.now();
    // The back-off of the first retry, 500 ms and a little, is the pause; the retry itself
    // waits for the next whole second.
    ASSERT_TRUE(backend->answerNext(FakeResponse::withStatus(503)));
    ASSERT_EQ(hostDelays.size(), 1u);
    EXPECT_EQ(hostDelays[0].host, "api.cloud.test");
    const milliseconds pause = duration_cast<milliseconds>(hostDelays[0].end - start);
    EXPECT_GE(pause, 500ms);
    EXPECT_LT(pause, 550ms);
    clock.advance(999ms);
    EXPECT_TRUE(backend->pending().empty());
    clock.advance(1ms);
    EXPECT_EQ(backend->pending().size(), 1u);
}

TEST_F(PacingTest, aSecondRetryExtendsThePauseFromItsEnd)
{
    send(request());
    send(request());
    const steady_clock::time_point start = clock.now();
    pauseHost(2);
    pauseHost(3);
    ASSERT_EQ(hostDelays.size(), 2u);
    EXPECT_EQ(hostDelays[0].end, start + 2s);
    EXPECT_EQ(hostDelays[1].end, start + 5s);
    // The second retry waits for the end of the whole pause.
    clock.advance(4999ms);
    EXPECT_EQ(backend->pending().size(), 1u);
    clock.advance(1ms);
    EXPECT_EQ(backend->pending().size(), 2u);
}

TEST_F(PacingTest, newRequestsForAPausedHostAreSpreadWithShrinkingGaps)
{
    send(request());
    const steady_clock::time_point start = clock.now();
    pauseHost(4);
    // The pause ends at start + 4 s with a gap of 4 s: new requests are placed at
    // end + 4000, + 3000, + 2250, + 1687 ms, each gap three quarters of the one before.
    const milliseconds expectedSlots[] = {8000ms, 11000ms, 13250ms, 14937ms};
    for (const milliseconds slot : expectedSlots) {
        SCOPED_TRACE(slot.count());
        send(request());
        EXPECT_EQ(hostDelays.back().end, start + slot);
    }
    ASSERT_TRUE(backend->pending().empty());
    // Each goes out at its slot, the retry first.
    std::vector<milliseconds> sentAt;
    for (int step = 0; step < 15000; ++step) {
        const size_t before = backend->sent.size();
        clock.advance(1ms);
        if (backend->sent.size() > before)
            sentAt.push_back(duration_cast<milliseconds>(clock.now() - start));
    }
    const std::vector<milliseconds> expected = {4000ms, 8000ms, 11000ms, 13250ms, 14937ms};
    EXPECT_EQ(sentAt, expected);
}

TEST_F(PacingTest, aRequestWhoseSlotHasPassedGoesAtOnceAndEndsThePause)
{
    send(request());
    pauseHost(2);
    clock.advance(10s);
    hostDelays.clear();
    const size_t sentBefore = backend->sent.size();
    send(request());
    EXPECT_EQ(backend->sent.size(), sentBefore + 1);
    ASSERT_EQ(hostDelays.size(), 1u);
    EXPECT_EQ(hostDelays[0].end, steady_clock::time_point());
    hostDelays.clear();
    send(request());
    EXPECT_TRUE(hostDelays.empty());
}

// A pause is the cloud's rate limit only when a 429 made it, and stays so until it has run
// out and a new request ends it; the back-off after a 503 or an error of another kind pauses
// the host without a limit.
TEST_F(PacingTest, aPauseIsThrottledOnlyWhenA429MadeIt)
{
    struct Row
    {
        const char *name;
        std::vector<int> statuses; // the replies that pause the host, in order
        std::vector<bool> told; // what hostThrottledChanged said meanwhile
    };
    const std::vector<Row> rows = {
        {"a 503", {503}, {}},
        {"a 500 and a 502", {500, 502}, {}},
        {"a 429", {429}, {true}},
        {"a 503 during a limit", {429, 503}, {true}},
        {"a 429 during a 503's pause", {503, 429}, {true}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<bool> told;
        const QMetaObject::Connection watching
            = QObject::connect(client.get(), &http::Client::hostThrottledChanged,
                               [&](const QString &, bool throttled) { told.push_back(throttled); });
        for (std::size_t i = 0; i < row.statuses.size(); ++i)
            send(request());
        for (const int status : row.statuses)
            ASSERT_TRUE(backend->answerNext(
                FakeResponse::withStatus(status).header(Header::retryAfter, "1")));
        EXPECT_EQ(told, row.told);
        // Once the pause has run out, a new request ends it, and a limit with it.
        clock.advance(60s);
        while (backend->answerNext(FakeResponse::withStatus(200))) { }
        send(request());
        std::vector<bool> ended = row.told;
        if (!ended.empty())
            ended.push_back(false);
        EXPECT_EQ(told, ended);
        while (backend->answerNext(FakeResponse::withStatus(200))) { }
        QObject::disconnect(watching);
    }
}

TEST_F(PacingTest, otherHostsAreNeverDelayed)
{
    send(request());
    pauseHost(60);
    http::Request other = request();
    other.setHost("other.cloud.test");
    const size_t sentBefore = backend->sent.size();
    send(other);
    EXPECT_EQ(backend->sent.size(), sentBefore + 1);
}

} // namespace
