/*
 * Holds both drivers of SysTimer to the same behaviour by running each case once per driver. The
 * fixture builds a fresh timer for the driver under test and counts its timeout() signals. Cases
 * that wait do so through QTest, which runs the event loop that either driver needs to deliver an
 * expiry.
 */
#include "timer/systimer.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using systimer::qt::SysTimer;

class SysTimerOfEachDriver : public ::testing::TestWithParam<SysTimer::Driver>
{
protected:
    SysTimerOfEachDriver()
    {
        QObject::connect(&timer, &SysTimer::timeout, [this] { ++expiries; });
    }

    SysTimer timer {GetParam()};
    int expiries = 0;
};

TEST_P(SysTimerOfEachDriver, RunsOnTheDescriptorOnlyWithTheSystemClock)
{
    // Needs a system that grants a CLOCK_BOOTTIME timerfd; the fallback would leave -1 and fail
    // here.
    if (GetParam() == SysTimer::Driver::SystemClock)
        EXPECT_GE(timer.descriptor(), 0);
    else
        EXPECT_EQ(timer.descriptor(), -1);
}

TEST_P(SysTimerOfEachDriver, StartUsesTheStoredInterval)
{
    EXPECT_EQ(timer.interval(), 0);
    EXPECT_FALSE(timer.isSingleShot());
    EXPECT_LT(timer.remainingTime(), 0);

    // Both forms of setInterval store what start() hands on.
    for (const bool asDuration : {false, true}) {
        SCOPED_TRACE(asDuration ? "duration" : "int");
        if (asDuration)
            timer.setInterval(60000ms);
        else
            timer.setInterval(50000);
        const int interval = asDuration ? 60000 : 50000;
        EXPECT_EQ(timer.interval(), interval);
        EXPECT_EQ(timer.intervalAsDuration(), std::chrono::milliseconds(interval));
        timer.start();
        EXPECT_TRUE(timer.isActive());
        // A coarse Qt timer may move its expiry by up to 5%.
        EXPECT_GT(timer.remainingTime(), interval * 19 / 20 - 1000);
        // For 60000 the accepted range is above 56000 and up to 63000, for 50000 above 46500 and
        // up to 52500. The extra second at the lower end allows for delay since start().
        EXPECT_LE(timer.remainingTimeAsDuration(), std::chrono::milliseconds(interval * 21 / 20));
        timer.stop();
        EXPECT_FALSE(timer.isActive());
        EXPECT_LT(timer.remainingTimeAsDuration(), 0ms);
    }
    timer.start(40000ms);
    EXPECT_EQ(timer.interval(), 40000);
    // 5% off 40000 is 38000, less the same second of allowance.
    EXPECT_GT(timer.remainingTime(), 37000);
}

TEST_P(SysTimerOfEachDriver, SingleShotExpiresOnceAndRepeatingGoesOn)
{
    timer.setSingleShot(true);
    timer.start(5ms);
    ASSERT_TRUE(QTest::qWaitFor([this] { return expiries == 1; }, 5000));
    EXPECT_FALSE(timer.isActive());
    // Six times the interval, so a timer that wrongly repeats would be counted again.
    QTest::qWait(30);
    EXPECT_EQ(expiries, 1);

    // Set before start(), because the descriptor takes its repeat period when it is armed.
    timer.setSingleShot(false);
    timer.start(5ms);
    // One expiry is left from the single shot, so three means that the repeating run fired at
    // least twice.
    ASSERT_TRUE(QTest::qWaitFor([this] { return expiries >= 3; }, 5000));
    EXPECT_TRUE(timer.isActive());
    timer.stop();
}

TEST_P(SysTimerOfEachDriver, ActivationWithoutAnExpiryDoesNothing)
{
    timer.setSingleShot(true);
    timer.start(60000ms);
    // On the descriptor the read finds nothing. With the Qt driver descriptor() is -1, so both
    // calls are turned away by the fd check.
    timer.onActivation(timer.descriptor());
    timer.onActivation(-1);
    EXPECT_EQ(expiries, 0);
    EXPECT_TRUE(timer.isActive());
}

TEST_P(SysTimerOfEachDriver, NegativeIntervalNeverExpires)
{
    timer.setSingleShot(true);
    timer.start(-5ms);
    // Gives a wrongly armed timer time to show itself; the descriptor path refuses to arm at all.
    QTest::qWait(20);
    EXPECT_EQ(expiries, 0);
}

INSTANTIATE_TEST_SUITE_P(, SysTimerOfEachDriver,
                         ::testing::Values(SysTimer::Driver::SystemClock,
                                           SysTimer::Driver::QtTimer),
                         [](const auto &info) {
                             return info.param == SysTimer::Driver::SystemClock ? "SystemClock"
                                                                                : "QtTimer";
                         });

} // namespace
