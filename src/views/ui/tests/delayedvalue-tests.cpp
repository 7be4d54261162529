/*
 * Checks a value that is written at once as the eventual value and reaches the current value only
 * after a quiet period. Separate spies on the two change signals show which side moved and how
 * often.
 */
#include "ui/delayedvalue.h"

#include <QJSEngine>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(DelayedValue, PassesOnlyTheLastOfQuickWrites)
{
    DelayedValue value;
    value.setTimeout(300);
    QSignalSpy eventual(&value, &DelayedValue::eventualValueChanged);
    QSignalSpy current(&value, &DelayedValue::currentValueChanged);
    QElapsedTimer sinceLast;
    // Each write comes 100 ms after the previous one, inside the 300 ms timeout, so it restarts
    // the wait. The clock restarts too and measures from the last write.
    for (int number : {1, 2, 3}) {
        value.setEventualValue(QJSValue(number));
        sinceLast.start();
        QTest::qWait(100);
    }
    EXPECT_EQ(eventual.count(), 3);
    EXPECT_EQ(current.count(), 0);
    ASSERT_TRUE(current.wait(1000));
    // Coarse timers may fire up to 5 % early.
    EXPECT_GE(sinceLast.elapsed(), 280);
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(value.currentValue().toInt(), 3);
}

TEST(DelayedValue, LooselyEqualWriteDoesNotRestart)
{
    DelayedValue value;
    value.setTimeout(50);
    value.setEventualValue(QJSValue(QStringLiteral("1")));
    QSignalSpy eventual(&value, &DelayedValue::eventualValueChanged);
    // The string "1" and the number 1 are equal under JavaScript's loose comparison, so this is no
    // change.
    value.setEventualValue(QJSValue(1));
    EXPECT_EQ(eventual.count(), 0);
}

TEST(DelayedValue, ImmediateChange)
{
    DelayedValue value;
    value.setTimeout(10000);
    // Done before the spies exist, so the first change to 5 is not counted.
    value.changeValueImmediately(QJSValue(5));
    QSignalSpy eventual(&value, &DelayedValue::eventualValueChanged);
    QSignalSpy current(&value, &DelayedValue::currentValueChanged);
    value.changeValueImmediately(QJSValue(5));
    EXPECT_EQ(eventual.count(), 0);
    EXPECT_EQ(current.count(), 0);
    // Back to the current value while another is pending: the pending one is dropped.
    value.setEventualValue(QJSValue(6));
    value.changeValueImmediately(QJSValue(5));
    // The eventual value went from 5 to 6 and back to 5, while the current value never left 5.
    EXPECT_EQ(eventual.count(), 2);
    EXPECT_EQ(current.count(), 0);
    QTest::qWait(20);
    EXPECT_EQ(value.currentValue().toInt(), 5);
}

TEST(DelayedValue, ZeroTimeoutFollowsOnTheNextTurn)
{
    DelayedValue value;
    QSignalSpy current(&value, &DelayedValue::currentValueChanged);
    value.setEventualValue(QJSValue(7));
    // Even without a timeout the current value is not updated inside the setter, only from the
    // event loop.
    EXPECT_EQ(current.count(), 0);
    ASSERT_TRUE(current.wait(100));
    EXPECT_EQ(value.currentValue().toInt(), 7);
}

} // namespace
