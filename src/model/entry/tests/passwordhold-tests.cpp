/*
 * Checks when a password hold locks, unlocks and forgets its password. Load results and refusals
 * are fed in by direct calls, while expiry runs on real timers whose events reach the hold through
 * the owner object. The fixture records each lock callback in order, so a test sees both the state
 * and the notices given for it.
 */
#include "document/passwordhold.h"

#include "entry-test-support.h"

#include <QObject>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <vector>

namespace {

using entrytest::waitUntil;

// The timer owner a document is: it hands its timer events to the hold.
class TimerOwner : public QObject
{
public:
    PasswordHold *hold = nullptr;
    int others = 0;

protected:
    void timerEvent(QTimerEvent *event) override
    {
        // A false result means the timer is not the hold's, so it is counted as the owner's own.
        if (!hold->timerEvent(event))
            ++others;
    }
};

class PasswordHoldAlone : public ::testing::Test
{
protected:
    TimerOwner owner;
    std::vector<bool> notices;
    // Declared after owner and notices, which its constructor arguments refer to, so both outlive
    // it.
    PasswordHold hold {&owner, [this](bool locked) { notices.push_back(locked); }};

    PasswordHoldAlone() { owner.hold = &hold; }
};

TEST_F(PasswordHoldAlone, OnlyAnAcceptedPasswordUnlocks)
{
    hold.markLocked();
    EXPECT_TRUE(hold.locked());
    EXPECT_TRUE(notices.empty()) << "the content file's lock is no change";

    // Opened for a thumbnail before anyone gave the password.
    hold.onLoadingSucceeded();
    EXPECT_TRUE(hold.locked());

    hold.setPassword(QStringLiteral("pw"), 60000);
    hold.onLoadingSucceeded();
    EXPECT_FALSE(hold.locked());

    hold.onInvalidPassword();
    EXPECT_TRUE(hold.locked());
    // Already locked, so neither this refusal nor setLocked(true) adds a notice: the list stays at
    // one unlock and one lock.
    hold.onInvalidPassword();
    hold.setLocked(true);
    EXPECT_EQ(notices, (std::vector<bool> {false, true}));

    hold.reset();
    EXPECT_TRUE(hold.password().isEmpty());
    // With the password gone, a successful load no longer unlocks.
    hold.onLoadingSucceeded();
    EXPECT_TRUE(hold.locked());
}

TEST_F(PasswordHoldAlone, TheForgottenPasswordLocksWhatItUnlocked)
{
    hold.markLocked();
    hold.setPassword(QStringLiteral("pw"), 10);
    hold.onLoadingSucceeded();
    ASSERT_FALSE(hold.locked());
    EXPECT_TRUE(waitUntil([&] { return hold.password().isEmpty(); }));
    EXPECT_TRUE(hold.locked());
    EXPECT_EQ(notices, (std::vector<bool> {false, true}));

    // A password that took no lock away is forgotten without locking.
    hold.setLocked(false);
    notices.clear();
    hold.setPassword(QStringLiteral("other"), 10);
    EXPECT_TRUE(waitUntil([&] { return hold.password().isEmpty(); }));
    EXPECT_FALSE(hold.locked());
    EXPECT_TRUE(notices.empty());
}

TEST_F(PasswordHoldAlone, OtherTimersOfTheOwnerAreNotTheHolds)
{
    hold.setPassword(QStringLiteral("pw"), 60000);
    const int other = owner.startTimer(1);
    EXPECT_TRUE(waitUntil([&] { return owner.others > 0; }));
    owner.killTimer(other);
    EXPECT_EQ(hold.password(), QStringLiteral("pw"));
}

} // namespace
