#include "timer/timer.h"

#include "testsupport/category-log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

// Generous: only a broken timer takes this long.
constexpr int kTimerWaitLimitMs = 5000;

class TimerOfEachType : public ::testing::TestWithParam<Timer::Type>
{
protected:
    // A timer whose expiries are counted.
    std::unique_ptr<Timer> makeCounted(std::chrono::milliseconds interval,
                                       const char *name = "testTimer")
    {
        auto timer = std::make_unique<Timer>(interval, GetParam(), name);
        timer->timeout.subscribe([this] { ++expiries; });
        return timer;
    }

    int expiries = 0;
};

TEST_P(TimerOfEachType, ZeroIntervalExpiresOnceOnTheNextPassOfTheEventLoop)
{
    const auto timer = makeCounted(0ms);
    EXPECT_FALSE(timer->isActive());
    timer->start(0ms);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(expiries, 0);

    QCoreApplication::processEvents();
    EXPECT_EQ(expiries, 1);
    EXPECT_FALSE(timer->isActive());
    QTest::qWait(50);
    EXPECT_EQ(expiries, 1);
}

TEST_P(TimerOfEachType, RestartMovesTheExpiryAFullIntervalOn)
{
    // The interval is long against the wait before the restart, so that a loaded machine
    // does not let the first start expire before it is replaced (a 600 ms interval once
    // did, with every core busy running tests).
    const auto timer = makeCounted(1500ms);
    timer->start(1500ms);
    QTest::qWait(100);
    ASSERT_EQ(expiries, 0);

    QElapsedTimer sinceRestart;
    sinceRestart.start();
    timer->start(1500ms);
    EXPECT_GT(timer->remainingTime(), 1400ms);
    ASSERT_TRUE(QTest::qWaitFor([this] { return expiries > 0; }, kTimerWaitLimitMs));
    // Not at the first start's time (1400 ms from here). A coarse Qt timer may fire up to 5%
    // early, and both clocks count whole milliseconds: 569 has been seen for 600.
    EXPECT_GE(sinceRestart.elapsed(), 1420);
    QTest::qWait(100);
    EXPECT_EQ(expiries, 1);
}

TEST_P(TimerOfEachType, StoppedTimerNotifiesNobody)
{
    const auto timer = makeCounted(0ms);
    timer->stop();
    // Already due when stopped: the expiry must not be delivered anyway.
    timer->start(0ms);
    timer->stop();
    EXPECT_FALSE(timer->isActive());
    EXPECT_LT(timer->remainingTime(), 0ms);
    QTest::qWait(50);
    EXPECT_EQ(expiries, 0);
}

TEST_P(TimerOfEachType, ObserverMayStartItAgain)
{
    const auto timer = makeCounted(10ms);
    Timer *raw = timer.get();
    raw->timeout.subscribe([this, raw] {
        if (expiries == 1)
            raw->start(10ms);
    });
    timer->start(10ms);
    ASSERT_TRUE(QTest::qWaitFor([this] { return expiries == 2; }, kTimerWaitLimitMs));
    QTest::qWait(50);
    EXPECT_EQ(expiries, 2);
}

TEST_P(TimerOfEachType, DestroyedTimerNeverExpires)
{
    auto expired = std::make_shared<int>(0);
    auto timer = std::make_unique<Timer>(10ms, GetParam(), "doomed");
    timer->timeout.subscribe([expired] { ++*expired; });
    timer->start(0ms);
    timer.reset();
    QTest::qWait(50);
    EXPECT_EQ(*expired, 0);
}

TEST_P(TimerOfEachType, ObserverMayDestroyTheTimer)
{
    auto timer = makeCounted(0ms);
    timer->timeout.subscribe([&timer] { timer.reset(); });
    timer->start(0ms);
    ASSERT_TRUE(QTest::qWaitFor([&timer] { return timer == nullptr; }, kTimerWaitLimitMs));
    EXPECT_EQ(expiries, 1);
}

TEST_P(TimerOfEachType, LogsStartsStopsAndExpiries)
{
    const QString type = GetParam() == Timer::Type::Rtc ? "Type::Rtc" : "Type::Normal";
    {
        qztest::CategoryLogCapture log("qz.sys.timer", true);
        const auto timer = makeCounted(0ms, "lockUploadTimer");
        timer->stop();
        timer->start(0ms);
        ASSERT_TRUE(QTest::qWaitFor([this] { return expiries == 1; }, kTimerWaitLimitMs));
        timer->start();
        ASSERT_TRUE(QTest::qWaitFor([this] { return expiries == 2; }, kTimerWaitLimitMs));

        const std::vector<qztest::CategoryLogRecord> expected = {
            {QtDebugMsg, "stopping " + type + " lockUploadTimer with remaining interval -1ms", {}},
            {QtDebugMsg, "started " + type + " lockUploadTimer with interval 0ms", {}},
            {QtInfoMsg, type + " timer lockUploadTimer timed out", {}},
            {QtDebugMsg, "starting " + type + " lockUploadTimer with interval -1ms", {}},
            {QtInfoMsg, type + " timer lockUploadTimer timed out", {}},
        };
        ASSERT_EQ(log.records().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(log.records()[i].type, expected[i].type);
            EXPECT_EQ(log.records()[i].message, expected[i].message);
        }
    }
    // Without the debug rule only expiries are written.
    expiries = 0;
    qztest::CategoryLogCapture log("qz.sys.timer");
    const auto timer = makeCounted(0ms, "entryUploadTimer");
    timer->start(0ms);
    timer->stop();
    timer->start(0ms);
    ASSERT_TRUE(QTest::qWaitFor([this] { return expiries == 1; }, kTimerWaitLimitMs));
    EXPECT_EQ(log.messages(), std::vector<QString> {type + " timer entryUploadTimer timed out"});
}

INSTANTIATE_TEST_SUITE_P(, TimerOfEachType,
                         ::testing::Values(Timer::Type::Normal, Timer::Type::Rtc),
                         [](const auto &info) { return fmt::format("{:s}", info.param); });

TEST(TimerDeathTest, RefusesAnUnknownType)
{
    EXPECT_DEATH(Timer(0ms, static_cast<Timer::Type>(7), "odd"), "unknown timer type 7");
}

} // namespace
