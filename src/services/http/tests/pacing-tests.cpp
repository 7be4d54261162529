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

    // What hostThrottledChanged says, in order, while the connection lasts.
    QMetaObject::Connection watchThrottled(std::vector<bool> &told)
    {
        return QObject::connect(
            client.get(), &http::Client::hostThrottledChanged,
            [&told](const QString &, bool throttled) { told.push_back(throttled); });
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

// A pause runs to the later of its end and now plus the new retry's delay: the failures of
// every request queued for a failing host must not add up to one pause that outlasts them.
TEST_F(PacingTest, aRetryDuringAPauseEndsItAtTheLaterOfItsEndAndNowPlusTheDelay)
{
    struct Row
    {
        const char *name;
        std::vector<int> pauses; // Retry-After of each reply, all answered at once
        seconds end; // of the host's pause, from the first reply
    };
    const std::vector<Row> rows = {
        {"a longer one after a shorter", {2, 3}, 3s},
        {"a shorter one after a longer", {10, 2}, 10s},
        {"ten queued requests that fail alike", std::vector<int>(10, 2), 2s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (std::size_t i = 0; i < row.pauses.size(); ++i)
            send(request());
        hostDelays.clear();
        const steady_clock::time_point start = clock.now();
        for (const int pause : row.pauses)
            pauseHost(pause);
        ASSERT_EQ(hostDelays.size(), row.pauses.size());
        EXPECT_EQ(hostDelays.back().end, start + row.end);
        // Every retry has gone out once the pause is over.
        clock.advance(row.end);
        EXPECT_EQ(backend->pending().size(), row.pauses.size());
        while (backend->answerNext(FakeResponse::withStatus(200))) { }
        clock.advance(10min);
    }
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
        const QMetaObject::Connection watching = watchThrottled(told);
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

// A pause says that the cloud has no room only when a reply said so, a 507 that asked to be
// sent again (a 500 whose storage could not be written is another failure); a retry of
// another kind during it keeps it so, and an answer of the host ends it.
TEST_F(PacingTest, aPauseTellsWhenTheCloudHadNoRoom)
{
    const QByteArray writeFailed = QByteArray("{\"type\": \"")
        + QByteArray(http::kCloudErrorTypeBaseUrl.data(),
                     qsizetype(http::kCloudErrorTypeBaseUrl.size()))
        + "/storage/write-failed\"}";
    const QByteArray otherError = QByteArray("{\"type\": \"")
        + QByteArray(http::kCloudErrorTypeBaseUrl.data(),
                     qsizetype(http::kCloudErrorTypeBaseUrl.size()))
        + "/fault/injected\"}";
    struct Row
    {
        const char *name;
        std::vector<std::pair<int, QByteArray>> replies; // that pause the host, in order
        std::vector<bool> told; // what hostStorageFullChanged said meanwhile
    };
    const std::vector<Row> rows = {
        {"a 500 of another error", {{500, otherError}}, {}},
        {"a 500 that could not write", {{500, writeFailed}}, {}},
        {"a 507", {{507, {}}}, {true}},
        {"a 503 after it", {{507, {}}, {503, {}}}, {true}},
        {"a 507 after a 503", {{503, {}}, {507, {}}}, {true}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<bool> told;
        const QMetaObject::Connection watching
            = QObject::connect(client.get(), &http::Client::hostStorageFullChanged,
                               [&told](const QString &, bool full) { told.push_back(full); });
        for (std::size_t i = 0; i < row.replies.size(); ++i)
            send(request());
        for (const auto &[status, body] : row.replies)
            ASSERT_TRUE(
                backend->answerNext(FakeResponse::withStatus(status, body)
                                        .header(Header::contentType, "application/problem+json")
                                        .header(Header::retryAfter, "60")));
        EXPECT_EQ(told, row.told);
        // The host answers: the pause, and what made it, are over.
        send(request());
        clock.advance(60s);
        while (backend->answerNext(FakeResponse::withStatus(200))) { }
        std::vector<bool> ended = row.told;
        if (!ended.empty())
            ended.push_back(false);
        EXPECT_EQ(told, ended);
        clock.advance(10min);
        while (backend->answerNext(FakeResponse::withStatus(200))) { }
        QObject::disconnect(watching);
    }
}

// Once the host answers again, its pause is over: the pause and a limit are announced as
// ended, requests spread out behind the pause go at once, and new ones are not delayed. A
// retry keeps its own wait, which the cloud may have set for it.
TEST_F(PacingTest, aSuccessEndsTheHostsPause)
{
    struct Row
    {
        const char *name;
        int status; // of the reply that paused the host
        std::vector<bool> told; // what hostThrottledChanged said
    };
    const std::vector<Row> rows = {
        {"after a 503", 503, {}},
        {"after a 429", 429, {true, false}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<bool> told;
        const QMetaObject::Connection watching = watchThrottled(told);
        send(request());
        const auto answered = send(request());
        ASSERT_TRUE(backend->answerNext(
            FakeResponse::withStatus(row.status).header(Header::retryAfter, "60")));
        // Two new requests wait behind the pause for their slots.
        send(request());
        send(request());
        ASSERT_EQ(backend->pending().size(), 1u);
        hostDelays.clear();
        ASSERT_TRUE(backend->answerNext(FakeResponse::withStatus(200)));
        EXPECT_EQ(answered->count(), 1);
        ASSERT_FALSE(hostDelays.empty());
        EXPECT_EQ(hostDelays.back().end, steady_clock::time_point());
        EXPECT_EQ(told, row.told);
        EXPECT_EQ(backend->pending().size(), 2u);
        const size_t sentBefore = backend->sent.size();
        send(request());
        EXPECT_EQ(backend->sent.size(), sentBefore + 1);
        // The retry still waits for its minute.
        while (backend->answerNext(FakeResponse::withStatus(200))) { }
        clock.advance(59s);
        EXPECT_TRUE(backend->pending().empty());
        clock.advance(1s);
        EXPECT_EQ(backend->pending().size(), 1u);
        while (backend->answerNext(FakeResponse::withStatus(200))) { }
        // Nothing of the pause goes out twice.
        const size_t after = backend->sent.size();
        clock.advance(10min);
        EXPECT_EQ(backend->sent.size(), after);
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
